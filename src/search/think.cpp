// think.cpp: iterative deepening and the think driver.
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/book.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/strongsearch.h"
#include "search/strongtime.h"
#include "search/style.h"
#include "search/tt.h"

namespace {

// Iterations run when no depth limit is given.
constexpr int defaultDepthLimit = 32;

bool isLegal(Move move) {
    const int illegal = makeMove(move);
    unmakeMove();
    return illegal == 0;
}

// The first legal move in generation order, or noMove when there is none.
MoveScore firstLegalMove() {
    generateMoves();
    const int first = firstIndex[listPly()];
    const int last = firstIndex[listPly() + 1];
    for (int i = first; i < last; ++i) {
        // Generation at the next ply (inside makeMove's caller) cannot touch
        // this list, but copy the entry before making the move all the same.
        const MoveScore move = moveStack[i];
        if (isLegal(move.move)) return move;
    }
    return noMove;
}

void clearSearchTables() {
    clearKillers();
    for (int p = 0; p < maxPly; ++p) {
        pvLength[p] = 0;
        inCheck[p] = 0;
        for (int q = 0; q < maxPly; ++q) pv[p][q] = noMove;
    }
    std::memset(historyScore, 0, sizeof historyScore);
}

}  // namespace

void think() {
    // 1. The book, unless the search is infinite. Its move must be legal here.
    if (limits.infinite == 0 && ownBook) {
        const int index = bookProbe();
        if (index != -1) {
            const MoveScore move = moveStack[index];
            if (isLegal(move.move)) {
                bestMove = move;
                return;
            }
        }
    }

    if (searchStyle == styleStrong) {
        strongThink();
        return;
    }

    // 2-4. A fresh search from the root.
    pos.ply = 0;
    stopped = 0;
    const int depthLimit = limits.depth == -1 ? defaultDepthLimit : limits.depth;
    clearSearchTables();
    iterDepth = 1;
    nodes = 0;
    qnodes = 0;

    // 5. One iteration per ply; a stopped iteration leaves no trace.
    bool completed = false;
    while (iterDepth <= depthLimit) {
        followPv = 1;
        const int score = alphaBeta(-10000, 10000, iterDepth * 64, 1);
        if (stopped) break;
        bestMove = pv[0][0];
        completed = true;
        reportIteration(score);
        resetKillerScores();
        // Another iteration takes about twice as long as all before it.
        if (iterDepth >= 6) {
            const double t = nowMs();
            if (t + 2 * (t - limits.startTime) > limits.stopTime) {
                stopped = 1;
                break;
            }
        }
        ++iterDepth;
    }

    // No iteration completed (stopped in the first, or a depth limit below
    // 1): a legal move all the same. The root's best move so far, when a root
    // move had raised alpha before the stop (its subtree was searched to the
    // end), else the first legal move.
    if (!completed) bestMove = pv[0][0].move ? pv[0][0] : firstLegalMove();
}

void calc() {
    trimHistory();
    // 1-3. The allotment as the formula has it (printed), at least 200 ms.
    double alloctime =
        searchStyle == styleStrong ? strongTimeLimits(limits, pos.side).hard : timeBudget();
    std::printf("\nallocated %g\n", alloctime);
    if (alloctime < 0) alloctime = 200;
    // Never past the own clock or a fixed move time.
    const double cap = allotmentCap();
    if (alloctime > cap) alloctime = cap;

    // 4-5.
    const double t = nowMs();
    limits.startTime = t;
    limits.stopTime = t + alloctime;
    think();

    // 6-8. Play the move unless the GUI interrupted, and announce it.
    limits.infinite = 0;
    if (!limits.interrupted && bestMove.move != 0) makeMove(bestMove.move);
    reportMove();
}

void resetSearchState() {
    bestMove = noMove;
    clearSearchTables();
    for (int p = 0; p < maxPly; ++p) mateKiller[p] = noMove;
    iterDepth = 1;
    stopped = 0;
    nodes = 0;
    qnodes = 0;
    followPv = 0;
    clearHash();
}
