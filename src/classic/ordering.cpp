// classic/ordering.cpp: principal variation, hash move, killers and history in move order.
#include "classic/ordering.h"

#include "classic/state.h"

// Scores freshly generated moves so that the search's selection step tries likely cut-offs first.
// The searches feed cut-off moves back through storeKiller, and orderMoves reads them at later
// nodes of the same ply. Both index by mainBoard.pos.ply, so that node's position must be on the
// board.
MoveScore killer1[maxPly], killer2[maxPly], killer3[maxPly];
int killerScore1[maxPly], killerScore2[maxPly];
MoveScore mateKiller[maxPly];

void orderMoves(MoveScore hashMove) {
    const int p = mainBoard.pos.ply;
    const int first = firstIndex[listPly()];
    const int last = firstIndex[listPly() + 1];
    const int onPv = followPv;
    const Move target = onPv ? pv[0][p].move : 0;
    const Move hashWord = hashMove.move;
    const Move mateWord = mateKiller[p].move;
    const Move k1 = killer1[p].move, k2 = killer2[p].move, k3 = killer3[p].move;
    int found = 0;
    for (int i = first; i < last; ++i) {
        MoveScore& m = moveStack[i];
        if (onPv && sameSquares(m.move, target)) {
            m.score = orderTop;
            found = 1;
        } else if (sameSquares(m.move, hashWord) || sameSquares(m.move, mateWord)) {
            m.score = orderTop;
        } else if (sameSquares(m.move, k1)) {
            m.score += killer1Bonus;
        } else if (sameSquares(m.move, k2)) {
            m.score += killer2Bonus;
        } else if (sameSquares(m.move, k3)) {
            m.score += killer3Bonus;
        }
    }
    // Once off the previous line, later nodes are ordered without it and alphaBeta may try null
    // moves again.
    if (onPv) followPv = found;
}

void storeKiller(int score, MoveScore move) {
    const int p = mainBoard.pos.ply;
    if (score > killerScore1[p]) {
        killerScore2[p] = killerScore1[p];
        killer3[p] = killer2[p];
        killer2[p] = killer1[p];
        killer1[p] = move;
        killerScore1[p] = score;
    } else if (score > killerScore2[p]) {
        killer3[p] = killer2[p];
        killer2[p] = move;
        killerScore2[p] = score;
    } else {
        // With 50 and 30 stored, a 20 lands here: only the move changes, killerScore2 stays 30 and
        // killer3 is kept.
        killer2[p] = move;
    }
}

void clearKillers() {
    for (int p = 0; p < maxPly; ++p) {
        killer1[p] = killer2[p] = killer3[p] = noMove;
    }
    resetKillerScores();
}

void resetKillerScores() {
    // Low enough that the next ordinary cut-off takes slot one and shifts the older killers down.
    for (int p = 0; p < maxPly; ++p) killerScore1[p] = killerScore2[p] = -10000;
}
