// classic/think.cpp: the classic style's driver: iterative deepening over
// alphaBeta, its MultiPV lines and reports, its time limits, and its row of
// the style table.
#include "classic/think.h"

#include <algorithm>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "classic/options.h"
#include "classic/ordering.h"
#include "classic/search.h"
#include "classic/state.h"
#include "search/elo.h"
#include "search/frontend.h"
#include "search/iteration.h"
#include "search/limits.h"
#include "search/skill.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"

namespace {

// Iterations run when no depth limit is given.
constexpr int defaultDepthLimit = 32;

}  // namespace

namespace {

void clearSearchTables() {
    clearKillers();
    for (int p = 0; p < maxPly; ++p) {
        pvLength[p] = 0;
        inCheck[p] = 0;
        for (int q = 0; q < maxPly; ++q) pv[p][q] = noMove;
    }
    std::memset(historyScore, 0, sizeof historyScore);
}

// Mate scores are ply - 10000 for the side mated at ply, so every score
// this close to 10000 is one.
constexpr MateScores classicMate = {10000, 10000 - maxPly};

// A root line of the search: its score and the row of pv it came from.
struct Line {
    int score;
    int length;
    MoveScore moves[maxPly];
};
Line lines[maxMultiPv];

void takeLine(Line& line, int score) {
    line.score = score;
    line.length = pvLength[0];
    for (int i = 0; i < line.length; ++i) line.moves[i] = pv[0][i];
}

// The row of pv the next iteration follows: the best line's.
void restorePv(const Line& line) {
    pvLength[0] = line.length;
    for (int i = 0; i < line.length; ++i) pv[0][i] = line.moves[i];
}

void reportLines(int count) {
    static RootLine report[maxMultiPv];
    for (int k = 0; k < count; ++k) {
        const Line& l = lines[k];
        fillRootLine(
            report[k], l.score, l.length, [&](int i) { return l.moves[i].move; }, classicMate);
    }
    reportIteration(
        {searchState.status.depth, selDepth, classicNodes(), hashFullPermille(), count, report});
}

// The legal root moves the search may play (searchmoves and legality).
int allowedRootMoves() {
    generateMoves();
    int count = 0;
    for (int i = firstIndex[listPly()]; i < firstIndex[listPly() + 1]; ++i) {
        const Move move = moveStack[i].move;
        if (rootMoveAllowed(move) && isLegal(move)) ++count;
    }
    return count;
}

}  // namespace

namespace {

// The classic style's search: iterative deepening over alphaBeta.
void classicThink() {
    // 2-4. A fresh search from the root. A weaker level looks less deep
    // and weighs more root lines; the GUI sees the lines it asked for.
    mainBoard.pos.ply = 0;
    searchState.stop = false;
    Skill skill;
    const bool weaker = playsWeaker(skill);
    int depthLimit = limits.depth == -1 ? defaultDepthLimit : limits.depth;
    if (weaker && depthLimit > skill.depth) depthLimit = skill.depth;
    const int allowed = allowedRootMoves();
    const RootLinePlan plan = planRootLines(weaker, skill, allowed);
    const int lineCount = plan.lines;
    searchState.status = {1, 0, 0, allowed};
    clearSearchTables();
    nodes = 0;
    qnodes = 0;
    selDepth = 0;

    // 5. One iteration per ply, one root search per line; a stopped
    // iteration leaves no trace.
    bool completed = false;
    while (searchState.status.depth <= depthLimit) {
        searchState.excludedRootCount = 0;
        int k = 0;
        for (; k < lineCount; ++k) {
            followPv = k == 0;
            const int score = alphaBeta(-10000, 10000, searchState.status.depth * 64, 1);
            if (searchState.stop) break;
            takeLine(lines[k], score);
            if (lines[k].length == 0) break;  // no move left to search
            searchState.excludedRootMoves[searchState.excludedRootCount++] = lines[k].moves[0].move;
        }
        searchState.excludedRootCount = 0;
        if (searchState.stop) break;
        // Best first; the next iteration follows the best line.
        std::stable_sort(lines, lines + k,
                         [](const Line& a, const Line& b) { return a.score > b.score; });
        if (k > 1) restorePv(lines[0]);
        searchState.bestMove = pv[0][0];
        searchState.ponderMove = pvLength[0] > 1 ? pv[0][1].move : 0;
        completed = true;
        reportLines(k > 0 ? (k < plan.reported ? k : plan.reported) : 1);
        resetKillerScores();
        // A mate found ends a search on the clock once the depth proves it.
        if (mateProven(lines[0].score, searchState.status.depth, classicMate)) {
            searchState.stop = true;
            break;
        }
        // Another iteration takes about twice as long as all before it (a
        // fixed move time is spent to its end).
        if (searchState.status.depth >= 6 && limits.movetime < 0) {
            const double t = nowMs();
            if (t + 2 * (t - limits.startTime) > limits.stopTime) {
                searchState.stop = true;
                break;
            }
        }
        ++searchState.status.depth;
    }

    // A weaker level plays one of its near-best lines.
    if (completed && weaker && lineCount > 1) {
        const Line& chosen =
            lines[weakerLineChoice(lineCount, skill, [](int k) { return lines[k].score; })];
        searchState.bestMove = chosen.moves[0];
        searchState.ponderMove = chosen.length > 1 ? chosen.moves[1].move : 0;
    }

    // No iteration completed (stopped in the first, or a depth limit below
    // 1): a legal move all the same. The root's best move so far, when a root
    // move had raised alpha before the stop (its subtree was searched to the
    // end), else the first legal move.
    if (!completed) searchState.bestMove = pv[0][0].move ? pv[0][0] : firstLegalMove();
}

StyleTimes classicTimes(const SearchLimits& l, int side) {
    const double budget = timeBudget(l, side);
    return {budget, budget};
}

}  // namespace

// What the classic style's scores mean: fitted on its self-play games
// (docs/wdl.md).
constexpr WdlModel classicWdl = {215, -179, 137, 70};

// The iterations count from half a second after "ponderhit".
const Style classicStyle = {
    "Classic",         classicThink, resetSearchState, classicTimes,   500,    nullptr, 7,
    defaultDepthLimit, classicNodes, classicWdl,       classicOptions, nullptr};

void resetSearchState() {
    searchState.bestMove = noMove;
    clearSearchTables();
    for (int p = 0; p < maxPly; ++p) mateKiller[p] = noMove;
    searchState.status.depth = 1;
    searchState.stop = false;
    nodes = 0;
    qnodes = 0;
    followPv = 0;
    clearHash();
}
