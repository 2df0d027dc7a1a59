// search/strongthink.cpp: the strong style's driver: the root moves,
// iterative deepening with aspiration windows, the time decisions between
// iterations, and what each iteration reports.
#include <unistd.h>

#include <cstring>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/strongeval.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/strongorder.h"
#include "search/strongparams.h"
#include "search/strongsearch.h"
#include "search/strongtime.h"
#include "search/strongtt.h"
#include "search/tt.h"

namespace {

// The one searcher, made by the first strong search.
StrongSearcher* mainSearcher = nullptr;
// hashClears when the searcher last learnt from a clean slate.
int learntSince = -1;

// Histories, killers and counter-moves forgotten: a new game.
void forget(StrongSearcher& s) {
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    learntSince = hashClears;
}

StrongSearcher& searcher() {
    if (!mainSearcher) {
        mainSearcher = new StrongSearcher;
        forget(*mainSearcher);
    }
    return *mainSearcher;
}

// Every frame empty; no frame before the root has a move.
void clearFrames(StrongSearcher& s) {
    for (StrongFrame& f : s.frames) {
        f = StrongFrame{};
        f.contHist = &s.contHistory[0][0];
        f.staticEval = strongNoEval;
    }
}

// Root moves by score, best first; equal scores keep their order.
void sortRootMoves(StrongSearcher& s) {
    for (int i = 1; i < s.rootCount; ++i) {
        if (s.rootMoves[i].score <= s.rootMoves[i - 1].score) continue;
        const StrongRootMove moving = s.rootMoves[i];
        int j = i;
        while (j > 0 && s.rootMoves[j - 1].score < moving.score) {
            s.rootMoves[j] = s.rootMoves[j - 1];
            --j;
        }
        s.rootMoves[j] = moving;
    }
}

// The legal moves of the root, by the ordering scores. False when the
// enemy's royal piece can be taken (a FEN may set that up): bestMove takes it.
bool collectRootMoves(StrongSearcher& s) {
    MoveScore moves[maxMovesPerList];
    const int count = generateMovesTo(moves, false);
    for (int i = 0; i < count; ++i) {
        const int victim = pos.board[moveTo(moves[i].move)].type;
        if ((moves[i].move & flagCapture) && (victim == whiteRoyal || victim == blackRoyal)) {
            bestMove = moves[i];
            return false;
        }
    }
    strongScoreMoves(s, 0, moves, count, 0);
    s.rootCount = 0;
    for (int i = 0; i < count; ++i) {
        strongPickMove(moves, i, count);
        const Move move = moves[i].move;
        const int illegal = makeMove(move);
        unmakeMove();
        if (illegal) continue;
        StrongRootMove& root = s.rootMoves[s.rootCount++];
        root.move = move;
        root.score = root.previousScore = -strongInfinite;
        root.pv[0] = move;
        root.pvLength = 1;
    }
    return true;
}

// The completed iteration through the front end's globals.
void report(StrongSearcher& s, int depth) {
    const StrongRootMove& best = s.rootMoves[0];
    iterDepth = depth;
    nodes = static_cast<int>(static_cast<unsigned>(s.nodes));
    qnodes = 0;
    const int n = best.pvLength < maxPly - 1 ? best.pvLength : maxPly - 1;
    for (int i = 0; i < n; ++i) pv[0][i] = MoveScore{best.pv[i], 0};
    pvLength[0] = n;
    reportIteration(best.score);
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
        sortRootMoves(s);
        if (stopped) return 0;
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

// Waits, polling, while a search without an end (go infinite, ponder) that
// has nothing left to search is neither stopped nor turned into a timed one.
void waitWhileInfinite() {
    while (limits.infinite && !stopped) {
        pollInput();
        if (limits.infinite && !stopped) usleep(1000);
    }
}

}  // namespace

void strongResetSearchState() {
    clearHash();  // the next strong search clears its table and the searcher
    bestMove = noMove;
    stopped = 0;
}

void strongThink() {
    StrongSearcher& s = searcher();
    // 1. A cleared table means a new game: the searcher forgets too.
    if (learntSince != hashClears) forget(s);
    strongTTNewSearch();
    stopped = 0;
    s.nodes = 0;
    s.selDepth = 0;
    s.nullMinPly = 0;
    s.rootDepth = 0;
    clearFrames(s);
    for (int i = 1; i <= pos.pieceCount; ++i) {
        const Square sq = pos.pieceList[i];
        const int code = pos.board[sq].type;
        if (code == whitePawn || code == blackPawn)
            frameAt(s, 0).pawnKey ^= keyValue(pieceKeys[code][sq]);
    }

    // 2. The root moves; none is mate or stalemate.
    if (!collectRootMoves(s)) return;
    if (s.rootCount == 0) {
        bestMove = noMove;
        nodes = qnodes = 0;
        return;
    }
    bestMove = MoveScore{s.rootMoves[0].move, 0};

    // 3. The soft limit (calc has set the hard one).
    const StrongTimeLimits t = strongTimeLimits(limits, pos.side);
    const double hard = limits.stopTime - limits.startTime;
    s.softLimit = t.soft < hard ? t.soft : hard;

    // 4. Iterations, until the depth limit, a stop, or the soft limit
    // (scaled up while the best move changes or the score falls, down when
    // the best move has held for long or is the only one).
    const int deepest = strongMaxPly - 8;
    const int depthLimit = limits.depth < 1         ? deepest
                           : limits.depth < deepest ? limits.depth
                                                    : deepest;
    int score = 0;
    Move lastBest = 0;
    int steady = 0;
    double changes = 0;
    for (int depth = 1; depth <= depthLimit; ++depth) {
        s.rootDepth = depth;
        s.bestMoveChanges = 0;
        for (int i = 0; i < s.rootCount; ++i) s.rootMoves[i].previousScore = s.rootMoves[i].score;
        const int previous = score;
        score = iterate(s, depth, score);
        if (stopped) break;
        report(s, depth);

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
        if (nowMs() - limits.startTime > s.softLimit * scale) break;
    }
    bestMove = MoveScore{s.rootMoves[0].move, 0};
    nodes = static_cast<int>(static_cast<unsigned>(s.nodes));
    qnodes = 0;

    // 5. A search without an end returns only when told to.
    waitWhileInfinite();
}
