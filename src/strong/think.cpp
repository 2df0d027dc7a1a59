// strong/think.cpp: the strong style's driver: the root moves,
// iterative deepening with aspiration windows, the time decisions between
// iterations, and what each iteration reports.
#include "search/think.h"

#include <cstring>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/elo.h"
#include "search/frontend.h"
#include "search/iteration.h"
#include "search/limits.h"
#include "search/skill.h"
#include "search/state.h"
#include "search/style.h"
#include "search/tablefolder.h"
#include "search/tt.h"
#include "strong/endtables.h"
#include "strong/eval.h"
#include "strong/options.h"
#include "strong/order.h"
#include "strong/params.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "strong/time.h"
#include "strong/tt.h"

namespace {

// Histories, killers and counter-moves forgotten: a new game.
void forget(StrongSearcher& s) {
    const int thread = s.thread;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.thread = thread;
    s.learntSince = hashClears;
}

// Every frame empty; no frame before the root has a move.
void clearFrames(StrongSearcher& s) {
    for (StrongFrame& f : s.frames) {
        f = StrongFrame{};
        f.contHist = &s.contHistory[0][0];
        f.staticEval = strongNoEval;
    }
}

// Root moves from first on by score, best first; equal scores keep their
// order.
void sortRootMoves(StrongSearcher& s, int first, int last) {
    for (int i = first + 1; i < last; ++i) {
        if (s.rootMoves[i].score <= s.rootMoves[i - 1].score) continue;
        const StrongRootMove moving = s.rootMoves[i];
        int j = i;
        while (j > first && s.rootMoves[j - 1].score < moving.score) {
            s.rootMoves[j] = s.rootMoves[j - 1];
            --j;
        }
        s.rootMoves[j] = moving;
    }
}

// The legal moves of the root, by the ordering scores. False when the
// enemy's royal piece can be taken (a FEN may set that up): searchState.bestMove takes it.
bool collectRootMoves(StrongSearcher& s) {
    MoveScore moves[maxMovesPerList];
    const int count = generateMovesTo(s.board, moves, false);
    for (int i = 0; i < count; ++i) {
        const int victim = s.board.pos.board[moveTo(moves[i].move)].type;
        if ((moves[i].move & flagCapture) && (victim == whiteRoyal || victim == blackRoyal)) {
            searchState.bestMove = moves[i];
            return false;
        }
    }
    strongScoreMoves(s, 0, moves, count, 0);
    s.rootCount = 0;
    for (int i = 0; i < count; ++i) {
        strongPickMove(moves, i, count);
        const Move move = moves[i].move;
        if (!rootMoveAllowed(move)) continue;
        const int illegal = makeMove(s.board, move);
        unmakeMove(s.board);
        if (illegal) continue;
        StrongRootMove& root = s.rootMoves[s.rootCount++];
        root.move = move;
        root.score = root.previousScore = -strongInfinite;
        root.pv[0] = move;
        root.pvLength = 1;
        root.tableScore = 0;
    }
    return true;
}

constexpr MateScores strongMates = {strongMate, strongMateBound};

// The root in the endgame tables (strongRankRootByTables): the score of
// each line is the tables', and a mate's line is walked in the tables, once
// per root move and search (main thread).
bool rootInTables = false;
struct TableLine {
    Move first;
    int length;
    Move moves[maxReportedMoves];
};
TableLine tableLines[maxMultiPv];
int tableLineCount = 0;

const TableLine& tableLineOf(StrongSearcher& s, Move first) {
    for (int i = 0; i < tableLineCount; ++i)
        if (tableLines[i].first == first) return tableLines[i];
    TableLine& line = tableLines[tableLineCount < maxMultiPv ? tableLineCount++ : maxMultiPv - 1];
    line.first = first;
    line.length = strongTableLine(s, first, line.moves, maxReportedMoves);
    return line;
}

// The first count root lines of the completed iteration at depth.
void report(StrongSearcher& s, int depth, int count) {
    static RootLine lines[maxMultiPv];
    for (int k = 0; k < count; ++k) {
        const StrongRootMove& root = s.rootMoves[k];
        const bool tableMate = rootInTables && (root.tableScore >= strongMateBound ||
                                                root.tableScore <= -strongMateBound);
        const TableLine* walked = tableMate ? &tableLineOf(s, root.move) : nullptr;
        if (walked && walked->length > 0)
            fillRootLine(
                lines[k], root.tableScore, walked->length, [&](int i) { return walked->moves[i]; },
                strongMates);
        else
            fillRootLine(
                lines[k], rootInTables ? root.tableScore : root.score, root.pvLength,
                [&](int i) { return root.pv[i]; }, strongMates);
    }
    const long long hits =
        searchTables.largest ? static_cast<long long>(strongTableHitsOfAllThreads()) : -1;
    reportIteration({depth, s.selDepth, static_cast<long long>(strongNodesOfAllThreads()),
                     strongTTHashfull(), count, lines, hits});
}

// One iteration at depth: aspiration windows around the last score, widened
// on each failure. The root's score, or 0 when stopped.
int iterate(StrongSearcher& s, int depth, int lastScore) {
    int delta = strongParams.aspirationWindow;
    int alpha = -strongInfinite, beta = strongInfinite;
    if (depth >= 4) {
        alpha = lastScore - delta > -strongInfinite ? lastScore - delta : -strongInfinite;
        beta = lastScore + delta < strongInfinite ? lastScore + delta : strongInfinite;
    }
    for (;;) {
        const int score = strongSearchRoot(s, alpha, beta, depth);
        sortRootMoves(s, s.pvFirst, s.rootCount);
        if (searchState.stop) return 0;
        if (score <= alpha) {
            beta = (alpha + beta) / 2;
            alpha = score - delta > -strongInfinite ? score - delta : -strongInfinite;
        } else if (score >= beta) {
            beta = score + delta < strongInfinite ? score + delta : strongInfinite;
        } else {
            return score;
        }
        delta += delta / 2;
    }
}

// One depth of the search: one root search per line, each leaving out the
// moves of the lines before it; score gets the first line's. False when
// stopped.
bool searchLines(StrongSearcher& s, int depth, int lineCount, int& score) {
    s.rootDepth = depth;
    s.bestMoveChanges = 0;
    for (int i = 0; i < s.rootCount; ++i) s.rootMoves[i].previousScore = s.rootMoves[i].score;
    for (int k = 0; k < lineCount && !searchState.stop; ++k) {
        s.pvFirst = k;
        const int lineScore = iterate(s, depth, k == 0 ? score : s.rootMoves[k].previousScore);
        if (k == 0) score = lineScore;
        if (!searchState.stop) sortRootMoves(s, 0, k + 1);
    }
    s.pvFirst = 0;
    return !searchState.stop;
}

// The record of a search from the main board's position: the board copied
// (the search never looks past 100 plies without a capture or pawn move,
// the fifty-move rule's draw), the counts zero, the frames empty, the root's
// pawn key. A record of a cleared table's search forgets first.
void prepare(StrongSearcher& s) {
    if (s.learntSince != hashClears) forget(s);
    s.nodes = 0;
    s.publishedNodes.store(0, std::memory_order_relaxed);
    s.tableCache = strongTableCache(s.thread);
    s.tableHits = 0;
    s.publishedTableHits.store(0, std::memory_order_relaxed);
    s.selDepth = 0;
    s.nullMinPly = 0;
    s.rootDepth = 0;
    s.pvFirst = 0;
    clearFrames(s);
    copyBoard(s.board, mainBoard, mainBoard.pos.fifty < 100 ? mainBoard.pos.fifty : 100);
    s.useNnue = strongUseNnue != 0;
    if (s.useNnue) nnueStackReset(s.nnue, s.board.pos);
    const Position& root = s.board.pos;
    for (int i = 1; i <= root.pieceCount; ++i) {
        const Square sq = root.pieceList[i];
        const int code = root.board[sq].type;
        if (code == whitePawn || code == blackPawn)
            frameAt(s, 0).pawnKey ^= keyValue(pieceKeys[code][sq]);
    }
}

// What the helpers search: set by the main thread before it starts them.
struct HelperPlan {
    int lineCount;   // root lines per depth
    int depthLimit;  // the deepest iteration
};
HelperPlan helperPlan;

// A helper's search: the main thread's root moves, its own depths (odd
// helpers one ply ahead of the even ones), no report, no clock; it ends at
// the stop flag or its depth limit. Its record was prepared by the main
// thread.
void helperSearch(StrongSearcher& s, int index) {
    int score = 0;
    for (int depth = 1 + (index & 1); depth <= helperPlan.depthLimit; ++depth)
        if (!searchLines(s, depth, helperPlan.lineCount, score)) break;
    s.publishedNodes.store(s.nodes, std::memory_order_relaxed);
    s.publishedTableHits.store(s.tableHits, std::memory_order_relaxed);
}

// The helpers' records from the main one (its root moves in its order), and
// count helpers started (0: the main thread searches alone).
void startHelpers(const StrongSearcher& main, int lineCount, int depthLimit, int count) {
    if (count > strongThreadCount() - 1) count = strongThreadCount() - 1;
    helperPlan = {lineCount, depthLimit};
    for (int i = 1; i <= count; ++i) {
        StrongSearcher& h = strongSearcherOf(i);
        prepare(h);
        h.rootCount = main.rootCount;
        for (int k = 0; k < main.rootCount; ++k) h.rootMoves[k] = main.rootMoves[k];
    }
    strongStartHelpers(helperSearch, count);
}

}  // namespace

void strongResetSearchState() {
    strongWaitHelpers();
    clearHash();  // the next strong search clears its table and the searcher
    searchState.bestMove = noMove;
    searchState.stop = false;
}

void strongThink() {
    StrongSearcher& s = strongSearcherOf(0);
    // 1. The helpers of the last search have ended (a front end may answer
    // before they do). A cleared table means a new game: the searchers
    // forget too.
    strongWaitHelpers();
    strongTTNewSearch();
    searchState.stop = false;
    searchState.ponderMove = 0;
    prepare(s);

    // 2. The root moves the search may play; none is mate or stalemate. In
    // the endgame tables, only those that keep the root's value.
    if (!collectRootMoves(s)) return;
    rootInTables = strongRankRootByTables(s);
    tableLineCount = 0;
    searchState.status = {1, 0, 0, s.rootCount};
    if (s.rootCount == 0) {
        searchState.bestMove = noMove;
        return;
    }
    searchState.bestMove = MoveScore{s.rootMoves[0].move, 0};
    // A depth below 1 allows no iteration: the first legal move, as the
    // classic style answers.
    if (limits.depth != -1 && limits.depth < 1) {
        searchState.bestMove = firstLegalMove();
        return;
    }

    // 3. A weaker level looks less deep and weighs more root lines; the GUI
    // sees the lines it asked for.
    Skill skill;
    const bool weaker = playsWeaker(skill);
    const RootLinePlan plan = planRootLines(weaker, skill, s.rootCount);
    const int lineCount = plan.lines;

    // 4. Iterations, until the depth limit, a stop, or the soft limit
    // (scaled up while the best move changes or the score falls, down when
    // the best move has held for long or is the only one). The helpers
    // search beside the main thread, sharing the table, until it stops them.
    const int deepest = strongMaxPly - 8;
    int depthLimit = limits.depth < 1 ? deepest : limits.depth < deepest ? limits.depth : deepest;
    if (weaker && depthLimit > skill.depth) depthLimit = skill.depth;
    // A node budget (a set Elo) is the main thread's: it searches alone, so
    // that the level plays the same game at any number of threads.
    const bool alone = weaker && skill.nodes > 0;
    startHelpers(s, lineCount, depthLimit, alone ? 0 : strongThreadCount() - 1);
    int score = 0;
    int completedScore = 0;  // line 0's score at the last completed iteration
    Move lastBest = 0;
    int steady = 0;
    double changes = 0;
    bool completed = false;
    for (int depth = 1; depth <= depthLimit; ++depth) {
        searchState.status.depth = depth;
        const int previous = score;
        if (!searchLines(s, depth, lineCount, score)) break;
        completed = true;
        completedScore = score;
        report(s, depth, plan.reported);

        // A mate found ends a search on the clock once the depth proves it;
        // one the tables give at once.
        if (mateProven(score, depth, strongMates)) break;
        if (rootInTables && mateProven(s.rootMoves[0].tableScore, strongMaxPly * 2, strongMates))
            break;
        // Only the royal pieces left: every position of every line is a draw
        // by material, and the first iteration has proved it. No deeper one
        // can change a score or a move.
        if (onlyRoyalPieces(s.board.pos)) break;
        // A node budget (a set Elo): no iteration starts past half of it.
        if (weaker && skill.nodes > 0 && static_cast<double>(s.nodes) * 2 > skill.nodes) break;
        steady = s.rootMoves[0].move == lastBest ? steady + 1 : 0;
        lastBest = s.rootMoves[0].move;
        changes = changes / 2 + s.bestMoveChanges;
        double scale = 1.0 + 0.5 * changes;
        if (steady >= 6) scale *= 0.75;
        if (depth > 1 && score < previous) {
            const int fall = previous - score < 100 ? previous - score : 100;
            scale *= 1.0 + fall / 200.0;
        }
        if (s.rootCount == 1) scale *= 0.25;
        if (nowMs() - limits.startTime > limits.softLimit * scale) break;
    }
    s.pvFirst = 0;
    // The helpers' end: the ones not yet begun skip the search; the ones
    // searching see the stop when the system runs them, which the answer of
    // a front end does not wait for.
    searchState.stop = true;
    strongStopHelpers();
    if (!answerBeforeSettled) strongWaitHelpers();

    // 5. The move: the first root move, the best of the last iteration
    // unless one searched before a stop beat it (a stopped search's root
    // move has a new score only when it raised alpha). A weaker level plays
    // one of its near-best lines. The score is the last completed
    // iteration's, from the side to move's view (self-play data reads it).
    searchState.bestMove = MoveScore{s.rootMoves[0].move, completedScore};
    searchState.ponderMove = s.rootMoves[0].pvLength > 1 ? s.rootMoves[0].pv[1] : 0;
    // A mate of the tables: the reply of their line.
    for (int i = 0; rootInTables && i < tableLineCount; ++i)
        if (tableLines[i].first == s.rootMoves[0].move && tableLines[i].length > 1)
            searchState.ponderMove = tableLines[i].moves[1];
    if (completed && weaker && lineCount > 1) {
        const StrongRootMove& chosen = s.rootMoves[weakerLineChoice(
            lineCount, skill, [&](int k) { return s.rootMoves[k].score; })];
        searchState.bestMove = MoveScore{chosen.move, 0};
        searchState.ponderMove = chosen.pvLength > 1 ? chosen.pv[1] : 0;
    }
}

long long strongSearchedNodes() { return static_cast<long long>(strongNodesOfAllThreads()); }

// What the strong style's scores mean: fitted on its self-play games
// (docs/wdl.md).
constexpr WdlModel strongWdl = {517, -452, 156, -28};

// The strong style's own options: its tunable numbers, by name. At
// "ponderhit" its time rules count from that moment.
const Style strongStyle = {"Strong",
                           strongThink,
                           strongResetSearchState,
                           strongTimeLimits,
                           0,
                           strongSetOption,
                           12,
                           100,
                           strongSearchedNodes,
                           strongWdl,
                           strongOptions,
                           strongWaitHelpers};
