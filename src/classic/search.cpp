// classic/search.cpp: the alpha-beta and quiescence searches.
#include "classic/search.h"

#include <cassert>
#include <cstdio>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "classic/state.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

// Deepest ply searched: keeps every per-ply index below maxPly.
constexpr int plyLimit = 31;
constexpr int onePly = 64;

static_assert(plyLimit + 1 < maxPly);

// Node counters wrap instead of overflowing in very long analyses.
inline void countNode(int& counter) {
    counter = static_cast<int>(static_cast<unsigned>(counter) + 1u);
}

// Every 2048 nodes: the console, then the clock and the node limit.
[[gnu::noinline]] void checkLimits() {
    pollInput();
    if (nowMs() >= limits.stopTime) {
        searchState.stop = true;
        std::fputs("\ntimeup\n", stdout);
    }
    if (limits.nodes >= 0 && static_cast<double>(classicNodes()) >= limits.nodes)
        searchState.stop = true;
}

inline void pollIfDue() {
    if ((classicNodes() & 2047) == 0) checkLimits();
}

// Moves the best-scored entry of [i, last) into slot i (front entry on ties).
inline void selectMove(int i, int last) {
    int best = i;
    int bestScore = -1000000;
    for (int j = i; j < last; ++j) {
        if (moveStack[j].score > bestScore) {
            bestScore = moveStack[j].score;
            best = j;
        }
    }
    if (best != i) {
        MoveScore t = moveStack[i];
        moveStack[i] = moveStack[best];
        moveStack[best] = t;
    }
}

// The line of ply p becomes move followed by the line of ply p + 1.
inline void updatePv(int p, MoveScore move) {
    pv[p][p] = move;
    const int end = pvLength[p + 1];
    for (int k = p + 1; k < end; ++k) pv[p][k] = pv[p + 1][k];
    pvLength[p] = end;
}

// Cut-off bookkeeping shared by both searches.
inline void recordCutoff(int score, MoveScore move) {
    if (score > 9000) {
        mateKiller[mainBoard.pos.ply] = move;
    } else if (!(move.move & flagCapture)) {
        storeKiller(score, move);
    }
}

// A position of the game or of the search path before this one repeats it.
// Only the records since the last capture or pawn move can hold it.
inline bool repeated() {
    int depthBack =
        mainBoard.pos.fifty < mainBoard.pos.histTop ? mainBoard.pos.fifty : mainBoard.pos.histTop;
    const HashKey key = mainBoard.pos.hashkey;
    for (int i = mainBoard.pos.histTop - depthBack; i < mainBoard.pos.histTop; ++i) {
        if (mainBoard.history[i].hashkey == key) return true;
    }
    return false;
}

// Extension of one move just made at a node of ply p with no node extension.
inline int moveExtension(Move move, int p) {
    int ext = 0;
    if (move & flagPromotion) ext += 48;
    if (p > 0 && inCheck[p - 1]) ext += 12;
    const Square to = moveTo(move);
    const int type = mainBoard.pos.board[to].type;
    if (type == whitePawn) {
        if (rankOf[to] == 6)
            ext += 56;
        else if (rankOf[to] == 5)
            ext += 24;
    } else if (type == blackPawn) {
        if (rankOf[to] == 1)
            ext += 56;
        else if (rankOf[to] == 2)
            ext += 24;
    }
    return ext > onePly ? onePly : ext;
}

}  // namespace

int alphaBeta(int alpha, int beta, int depth, int nullOK) {
    // 1. Count the node; the line of this ply is empty so far.
    const int entryAlpha = alpha;
    const int ply = mainBoard.pos.ply;
    countNode(nodes);
    pvLength[ply] = ply;
    if (ply > selDepth) selDepth = ply;

    // 2-3. Console, clock and node limit every 2048 nodes.
    pollIfDue();
    if (searchState.stop) return 0;

    // 4. Draws and the ply limit, never at the root.
    if (ply > 0) {
        if (mainBoard.pos.fifty > 101) return 0;
        if (repeated()) return 0;
        if (ply > plyLimit) return evaluate();
    }

    // 5. Transposition table: the move always, the bound when deep enough.
    if (depth < 0) depth = 0;
    const HashProbe probe = hashProbe(depth);
    const MoveScore hashMove{probe.move, 0};
    if (probe.usable) nullOK = probe.nullOK;

    // 6. A usable bound ends or narrows the search below the root.
    if (ply > 0 && probe.usable) {
        if (probe.flag == HASH_EXACT) return probe.score;
        if (probe.flag == HASH_UPPER) {
            if (probe.score <= alpha) return probe.score;
            if (probe.score < beta) beta = probe.score;
        } else if (probe.flag == HASH_LOWER) {
            if (probe.score >= beta) return probe.score;
            if (probe.score > alpha) alpha = probe.score;
        }
    }

    // 7. Check: every move of the node is extended.
    const int side = mainBoard.pos.side;
    int nodeExtension = 0;
    const bool inCheckHere = squareAttacked(mainBoard, mainBoard.pos.kingSquare[side], side ^ 1);
    if (inCheckHere) {
        inCheck[ply] = 1;
        nodeExtension = onePly;
    } else {
        inCheck[ply] = 0;
        // 8. Null move, reduced by three plies beyond the move itself.
        if (mainBoard.pos.pieceCount > 4 && nullOK && depth > onePly && !followPv) {
            const int savedEnPas = makeNullMove(mainBoard);
            const int score = -alphaBeta(-beta, -beta + 1, depth - 4 * onePly, 0);
            unmakeNullMove(mainBoard, savedEnPas);
            followPv = 0;
            if (searchState.stop) return 0;
            if (score >= beta) return beta;
            if (score < -9900) nodeExtension = onePly;  // mate threat
        }
    }

    // 9. Below one ply and not extended: captures only.
    if (depth < onePly && nodeExtension == 0) return quiesce(alpha, beta);

    // 10. Moves, ordered.
    generateMoves();
    orderMoves(hashMove);
    const int first = firstIndex[listPly()];
    const int last = firstIndex[listPly() + 1];
    const int wholePlies = depth / onePly;

    // 11. Principal-variation search over the moves, best first.
    int legal = 0;
    for (int i = first; i < last; ++i) {
        selectMove(i, last);
        const MoveScore move = moveStack[i];
        if (ply == 0 && !rootMoveAllowed(move.move)) continue;
        if (makeMove(mainBoard, move.move)) {
            unmakeMove(mainBoard);
            continue;
        }
        ++legal;
        if (ply == 0) {
            searchState.status.rootMove = move.move;
            searchState.status.rootMoveNumber = legal;
            reportRootMove();
        }
        // The child probes the table first thing, and may stand pat: start
        // loading both slots.
        __builtin_prefetch(&hashSlot());
        int moveExt = 0;
        if (i == last - 1 && legal == 1) {
            nodeExtension = onePly;  // single reply
        } else if (nodeExtension == 0) {
            moveExt = moveExtension(move.move, ply);
        }
        const int newDepth = depth + nodeExtension + moveExt - onePly;
        int score;
        if (legal == 1) {
            score = -alphaBeta(-beta, -alpha, newDepth, 1);
        } else {
            score = -alphaBeta(-alpha - 1, -alpha, newDepth, 1);
            if (score > alpha && score < beta) score = -alphaBeta(-beta, -alpha, newDepth, 1);
        }
        unmakeMove(mainBoard);
        if (searchState.stop) return 0;
        if (score > alpha) {
            alpha = score;
            historyScore[moveFrom(move.move)][moveTo(move.move)] += wholePlies;
            if (score >= beta) {
                recordCutoff(score, move);
                hashStore(wholePlies, score, nullOK, move.move, HASH_LOWER);
                return beta;
            }
            updatePv(ply, move);
        }
    }

    // 12, 14. No legal move: mate or stalemate.
    if (legal == 0) return inCheckHere ? ply - 10000 : 0;

    // 13. Exact when alpha rose, else an upper bound.
    if (alpha > entryAlpha) {
        hashStore(wholePlies, alpha, nullOK, pv[ply][ply].move, HASH_EXACT);
    } else {
        hashStore(wholePlies, alpha, nullOK, 0, HASH_UPPER);
    }
    return alpha;
}

int quiesce(int alpha, int beta) {
    // 1-2. Count the node; console, clock and node limit every 2048 nodes.
    countNode(qnodes);
    pollIfDue();
    if (searchState.stop) return 0;

    // 3. Empty line; the ply limit: the evaluation as it is.
    const int ply = mainBoard.pos.ply;
    pvLength[ply] = ply;
    if (ply > plyLimit) return evaluate();

    // 4-5. Stand pat.
    if (ply > selDepth) selDepth = ply;
    const int standPat = evaluate();
    if (standPat >= beta) return beta;
    if (standPat > alpha) alpha = standPat;

    // 6. Room for the search path (the ply limit guarantees the rest).
    assert(mainBoard.pos.histTop < historySize &&
           (mainBoard.pos.side == 0 || mainBoard.pos.side == 1) && ply <= plyLimit);

    // 7. Captures, ordered.
    generateCaptures();
    orderMoves(noMove);
    const int first = firstIndex[listPly()];
    const int last = firstIndex[listPly() + 1];

    // 8. Best first; fail-hard.
    for (int i = first; i < last; ++i) {
        selectMove(i, last);
        const MoveScore move = moveStack[i];
        if (makeMove(mainBoard, move.move)) {
            unmakeMove(mainBoard);
            continue;
        }
        const int score = -quiesce(-beta, -alpha);
        unmakeMove(mainBoard);
        if (searchState.stop) return 0;
        if (score > alpha) {
            if (score >= beta) {
                recordCutoff(score, move);
                return beta;
            }
            alpha = score;
            assert(ply < 32);
            updatePv(ply, move);
        }
    }
    return alpha;
}
