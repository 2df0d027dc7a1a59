// strong/search.cpp: the strong style's principal-variation search and
// quiescence search.
#include "strong/search.h"

#include <cassert>
#include <cmath>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/tablefolder.h"
#include "strong/endtables.h"
#include "strong/eval.h"
#include "strong/order.h"
#include "strong/params.h"
#include "strong/threads.h"
#include "strong/tt.h"

namespace {

enum NodeKind { nodeRoot, nodePv, nodeNonPv };

// Away from captures and pawn moves, nodes of at least this depth probe the
// endgame tables (the leaves would probe at nearly every node).
constexpr int strongTableProbeDepth = 4;

inline int mateIn(int ply) { return strongMate - ply; }
inline int matedIn(int ply) { return -strongMate + ply; }

// The table keeps mate scores, and the endgame tables' wins and losses, as
// distances from the node that stores them.
inline int scoreToTable(int score, int ply) {
    return score >= strongTableBound    ? score + ply
           : score <= -strongTableBound ? score - ply
                                        : score;
}
inline int scoreFromTable(int score, int ply) {
    return score >= strongTableBound    ? score - ply
           : score <= -strongTableBound ? score + ply
                                        : score;
}

// Every 1024 nodes: a helper publishes its count; every 2048 the main
// thread asks the console (which may stop or turn a ponder search into a
// timed one), then the clock and the node limit (the nodes of every thread).
[[gnu::noinline]] void checkLimits(StrongSearcher& s) {
    if (s.thread != 0) {
        s.publishedNodes.store(s.nodes, std::memory_order_relaxed);
        s.publishedTableHits.store(s.tableHits, std::memory_order_relaxed);
        return;
    }
    if (s.nodes & 1024) return;
    pollInput();
    if (nowMs() >= limits.stopTime) searchState.stop = true;
    if (limits.nodes >= 0 && static_cast<double>(strongNodesOfAllThreads()) >= limits.nodes)
        searchState.stop = true;
}

inline void countNode(StrongSearcher& s) {
    if ((++s.nodes & 1023) == 0) checkLimits(s);
}

// The side to move has a legal move.
bool hasLegalMove(Board& b) {
    MoveScore moves[maxMovesPerList];
    const int count = generateMovesTo(b, moves, false);
    for (int i = 0; i < count; ++i) {
        const int illegal = makeMove(b, moves[i].move);
        unmakeMove(b);
        if (!illegal) return true;
    }
    return false;
}

// A draw by material (only the royal pieces left), by the fifty-move rule
// (unless the hundredth half-move mated), or a repetition of a position
// since the last capture or pawn move (and since the last null move of the
// path).
inline bool isDraw(Board& b, const StrongFrame& f, bool inCheck) {
    if (onlyRoyalPieces(b.pos)) return true;
    if (b.pos.fifty >= 100) return !inCheck || hasLegalMove(b);
    int floor = b.pos.histTop - b.pos.fifty;
    if (floor < f.histFloor) floor = f.histFloor;
    for (int i = b.pos.histTop - 2; i >= floor; i -= 2)
        if (b.history[i].hashkey == b.pos.hashkey) return true;
    return false;
}

// The side has a piece besides pawns and the royal piece: a null move is
// then rarely worse than a real one (zugzwang stays unlikely).
inline bool hasPieces(const Board& b, int side) {
    for (int i = 1; i <= b.pos.pieceCount; ++i) {
        const int code = b.pos.board[b.pos.pieceList[i]].type;
        if (code >= whiteCommoner && code <= blackQueen && (code & 1) == side) return true;
    }
    return false;
}

inline bool inCheckNow(const Board& b) {
    return squareAttacked(b, b.pos.kingSquare[b.pos.side], b.pos.side ^ 1);
}

inline bool isQuiet(Move move) { return !(move & (flagCapture | flagPromotion)); }

// Keeps the moves of list that are not quiet, in order; returns how many.
inline int dropQuiets(MoveScore* list, int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (!isQuiet(list[i].move)) list[kept++] = list[i];
    return kept;
}

inline void copyPv(StrongSearcher& s, int ply, Move move) {
    s.pv[ply][0] = move;
    const int n = s.pvLength[ply + 1];
    for (int i = 0; i < n; ++i) s.pv[ply][i + 1] = s.pv[ply + 1][i];
    s.pvLength[ply] = n + 1;
}

inline std::uint64_t pieceKey(int code, Square square) { return keyValue(pieceKeys[code][square]); }

// The pawns' key of the position after the move just made from ply (its
// changes as makeMove recorded them).
inline std::uint64_t pawnKeyAfter(const Board& b, const StrongFrame& f) {
    std::uint64_t key = f.pawnKey;
    const MoveChanges& changes = b.history[b.pos.histTop - 1].changes;
    for (int k = 0; k < changes.count; ++k) {
        const PieceChange& c = changes.entry[k];
        if (c.code != whitePawn && c.code != blackPawn) continue;
        if (c.from) key ^= pieceKey(c.code, c.from);
        if (c.to) key ^= pieceKey(c.code, c.to);
    }
    return key;
}

// Plays move on the searcher's board, noting it on the network's stack when
// the network evaluates; nonzero when it leaves the royal piece attacked
// (the move stays made: takeBack takes it back).
inline int play(StrongSearcher& s, Move move) {
    const int illegal = makeMove(s.board, move);
    if (s.useNnue) nnuePush(s.nnue, s.board);
    return illegal;
}
inline void takeBack(StrongSearcher& s) {
    unmakeMove(s.board);
    if (s.useNnue) nnuePop(s.nnue);
}

// The evaluation of the searcher's board: the network's (its accumulators
// kept move by move equal a refresh) or the hand-written; 0 for a draw by
// material in both.
inline int evaluateBoard(StrongSearcher& s) {
    if (!s.useNnue) return strongEvaluateCached(s.board, s.pawnCache);
    if (onlyRoyalPieces(s.board.pos)) return 0;  // the network knows no rule
    const int score = nnueEvaluate(s.nnue, s.board.pos);
    assert(score == nnueEvaluateFresh(s.board.pos));
    return score;
}

// The evaluation with what searches of this pawn structure found beyond it,
// below the endgame tables' wins and losses.
inline int corrected(const StrongSearcher& s, const StrongFrame& f, int raw) {
    if (!strongParams.useCorrection) return raw;
    const int c = s.correction[s.board.pos.side][f.pawnKey & (strongCorrectionEntries - 1)] / 32;
    const int v = raw + c;
    return v > strongTableBound - 1   ? strongTableBound - 1
           : v < 1 - strongTableBound ? 1 - strongTableBound
                                      : v;
}

// After a search of ply: its score against the evaluation, weighted by depth.
inline void learnCorrection(StrongSearcher& s, const StrongFrame& f, int score, int depth) {
    std::int16_t& e = s.correction[s.board.pos.side][f.pawnKey & (strongCorrectionEntries - 1)];
    int target = (score - f.rawEval) * 32;
    target = target > 8192 ? 8192 : target < -8192 ? -8192 : target;
    int weight = depth + 1;
    if (weight > strongParams.correctionWeightMax) weight = strongParams.correctionWeightMax;
    e = static_cast<std::int16_t>((e * (256 - weight) + target * weight) / 256);
}

// The frame of the move about to be searched from ply.
inline void enterMove(StrongSearcher& s, int ply, Move move, int piece, bool givesCheck) {
    StrongFrame& f = frameAt(s, ply);
    const int to = square64[moveTo(move)];
    frameAt(s, ply + 1).pawnKey = pawnKeyAfter(s.board, f);
    f.move = move;
    f.givesCheck = givesCheck;
    f.piece = piece;
    f.to = to;
    f.contHist = &s.contHistory[piece][to];
    frameAt(s, ply + 1).histFloor = f.histFloor;
    frameAt(s, ply + 1).doubleExtensions = f.doubleExtensions;
}

// checks: quiet moves that give check are searched too (the first ply of
// the quiescence search).
template <bool PvNode>
int qsearch(StrongSearcher& s, int ply, int alpha, int beta, bool checks) {
    Board& b = s.board;
    StrongFrame& f = frameAt(s, ply);
    if (PvNode) s.pvLength[ply] = 0;

    // 1. Count; limits; a draw by material; the ply limit.
    countNode(s);
    if (searchState.stop) return 0;
    if (onlyRoyalPieces(b.pos)) return 0;
    const bool inCheck = ply > 0 ? frameAt(s, ply - 1).givesCheck : inCheckNow(b);
    if (ply >= strongMaxPly - 1) return inCheck ? 0 : evaluateBoard(s);

    // 2. The table.
    const std::uint64_t key = keyValue(b.pos.hashkey);
    StrongTTSlot slot;
    const bool hit = strongTTProbe(key, slot);
    const StrongTTEntry& entry = slot.entry;
    const int hashScore = hit ? scoreFromTable(entry.score, ply) : 0;
    const int hashBound = hit ? strongTTBound(entry) : 0;
    const std::uint16_t hashMove = hit ? entry.move : 0;
    if (!PvNode && hit && (hashBound & (hashScore >= beta ? boundLower : boundUpper)))
        return hashScore;

    // 3. Stand pat, unless in check.
    int eval = strongNoEval, best = -strongInfinite;
    if (!inCheck) {
        f.rawEval = hit && entry.eval != strongNoEval ? entry.eval : evaluateBoard(s);
        eval = corrected(s, f, f.rawEval);
        best = eval;
        if (hit && (hashBound & (hashScore > eval ? boundLower : boundUpper))) best = hashScore;
        if (best >= beta) {
            if (!hit)
                strongTTStore(slot, key, scoreToTable(best, ply), f.rawEval, boundLower, -1, 0,
                              false);
            return best;
        }
        if (best > alpha) alpha = best;
    }
    f.staticEval = eval;
    f.inCheck = inCheck;

    // 4. Captures and promotions (and checks); every move when in check.
    MoveScore moves[maxMovesPerList];
    const bool quietChecks = checks && !inCheck;
    const int count =
        inCheck || quietChecks ? generateMovesTo(b, moves, false) : generateNoisyTo(b, moves);
    strongScoreMoves(s, ply, moves, count, hashMove);
    const int futilityBase = eval + strongParams.qsDeltaMargin;
    Move bestMove = 0;
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        strongPickMove(moves, i, count);
        const Move move = moves[i].move;
        // Only a mate reaches alpha: no move that might mate sooner is left
        // out.
        const bool seekingMate = alpha >= strongMateBound;
        if (quietChecks && isQuiet(move)) {
            // A check that does not give the piece away (any check while
            // only a mate reaches alpha).
            if (!strongGivesCheck(b, move)) continue;
            if (!seekingMate && !strongSeeGe(b, move, 0)) continue;
        } else if (!inCheck && !seekingMate) {
            // Under-promotions, captures that cannot reach alpha, losing
            // exchanges.
            if (moves[i].score <= orderUnderPromotion) continue;
            if (!(move & flagPromotion) && best > -strongMateBound) {
                const int reach = futilityBase + strongSeeValue[b.pos.board[moveTo(move)].type];
                if (!(move & flagEnPassant) && reach <= alpha) {
                    if (reach > best) best = reach;
                    continue;
                }
            }
            if (moves[i].score < orderGoodNoisy / 2 && !strongSeeGe(b, move, 0)) continue;
        }
        const int piece = b.pos.board[moveFrom(move)].type;
        if (play(s, move)) {
            takeBack(s);
            continue;
        }
        ++legal;
        enterMove(s, ply, move, piece, inCheckNow(b));
        strongTTPrefetch(keyValue(b.pos.hashkey));
        const int score = -qsearch<PvNode>(s, ply + 1, -beta, -alpha, false);
        takeBack(s);
        if (searchState.stop) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                bestMove = move;
                if (PvNode) copyPv(s, ply, move);
                if (score >= beta) break;
                alpha = score;
            }
        }
    }
    if (inCheck && legal == 0) return matedIn(ply);

    // 5. The table.
    strongTTStore(slot, key, scoreToTable(best, ply), inCheck ? strongNoEval : f.rawEval,
                  best >= beta ? boundLower : boundUpper, 0, bestMove, PvNode);
    return best;
}

template <NodeKind Kind>
int search(StrongSearcher& s, int ply, int alpha, int beta, int depth, bool cutNode);

// A pruning step that leaves the node to be searched (no score of any node
// comes near it).
constexpr int noCut = strongInfinite + 1;

// What the table knows of a node.
struct TableProbe {
    StrongTTSlot slot;  // the node's slot (its entry as read); none while a move is excluded
    bool hit;           // the slot holds the node
    int score;          // when hit: mate scores counted from this node
    int depth;          // when hit, else -100
    int bound;          // when hit, else 0
};

// 3. The node's entry in the table (none while a move is excluded: the
// node's own entry belongs to the search of every move).
inline TableProbe probeTable(std::uint64_t key, int ply, Move excluded) {
    TableProbe t{{}, false, 0, -100, 0};
    if (excluded) return t;
    t.hit = strongTTProbe(key, t.slot);
    if (t.hit) {
        t.score = scoreFromTable(t.slot.entry.score, ply);
        t.depth = strongTTDepth(t.slot.entry);
        t.bound = strongTTBound(t.slot.entry);
    }
    return t;
}

// 4. The static evaluation of the node into its frame (corrected, none in
// check); the node's estimate, which a table bound may tighten.
inline int staticEvaluation(StrongSearcher& s, StrongFrame& f, const TableProbe& t, bool inCheck,
                            Move excluded) {
    f.inCheck = inCheck;
    if (inCheck) {
        f.staticEval = strongNoEval;
        return strongNoEval;
    }
    if (excluded) return f.staticEval;  // the same node, searched before
    f.rawEval = t.hit && t.slot.entry.eval != strongNoEval ? t.slot.entry.eval : evaluateBoard(s);
    const int eval = f.staticEval = corrected(s, f, f.rawEval);
    return t.hit && (t.bound & (t.score > eval ? boundLower : boundUpper)) ? t.score : eval;
}

// Whether the static evaluation rose since the side's last move (two plies
// back, else four; true when neither has one).
inline bool isImproving(StrongSearcher& s, int ply, bool inCheck) {
    const int now = frameAt(s, ply).staticEval;
    const int before2 = frameAt(s, ply - 2).staticEval, before4 = frameAt(s, ply - 4).staticEval;
    return !inCheck && (before2 != strongNoEval   ? now > before2
                        : before4 != strongNoEval ? now > before4
                                                  : true);
}

// 5a. Razoring and reverse futility: far below alpha only captures can save
// the node; far above beta the opponent has no time to come back. Neither
// decides a window that asks for a mate: razoring not when only a mate of
// the side to move reaches alpha (the quiescence search sees few of its
// mates), reverse futility not when beta is the score of a mate against it
// (the evaluation does not tell whether it escapes the mate in time).
inline int farFromWindow(StrongSearcher& s, int ply, int alpha, int beta, int depth, int eval,
                         bool improving) {
    const StrongSearchParams& p = strongParams;
    if (!p.usePruning) return noCut;
    if (depth <= p.razorMaxDepth && eval + p.razorMargin * depth < alpha &&
        alpha < strongMateBound) {
        const int score = qsearch<false>(s, ply, alpha - 1, alpha, p.useQsChecks);
        if (score < alpha) return score;
    }
    if (depth <= p.rfpMaxDepth && eval - p.rfpMargin * (depth - improving) >= beta &&
        eval < strongMateBound && beta > -strongMateBound)
        return eval;
    return noCut;
}

// The frame of the null move from ply: no move, no piece, no check, and a
// repetition floor for the plies after it.
inline void enterNullMove(StrongSearcher& s, int ply) {
    StrongFrame& f = frameAt(s, ply);
    f.move = 0;
    f.givesCheck = false;  // the side that passes was not in check
    f.piece = 0;
    f.to = 0;
    f.contHist = &s.contHistory[0][0];
    frameAt(s, ply + 1).histFloor = s.board.pos.histTop;
    frameAt(s, ply + 1).pawnKey = f.pawnKey;
    frameAt(s, ply + 1).doubleExtensions = f.doubleExtensions;
}

// 5b. Null move: even passing keeps the score above beta (verified by a
// search without null moves when deep, against zugzwang).
int nullMoveCut(StrongSearcher& s, int ply, int beta, int depth, int eval, bool cutNode) {
    const StrongSearchParams& p = strongParams;
    Board& b = s.board;
    if (!p.useNullMove || frameAt(s, ply - 1).move == 0 || ply < s.nullMinPly ||
        depth < p.nullMinDepth || eval < beta || frameAt(s, ply).staticEval < beta ||
        beta <= -strongMateBound || !hasPieces(b, b.pos.side))
        return noCut;
    int r = p.nullBase + depth / p.nullDepthDivisor;
    const int extra = (eval - beta) / p.nullEvalDivisor;
    r += extra < 3 ? extra : 3;
    enterNullMove(s, ply);
    const int savedEnPassant = makeNullMove(b);
    int score = -search<nodeNonPv>(s, ply + 1, -beta, -beta + 1, depth - r, !cutNode);
    unmakeNullMove(b, savedEnPassant);
    if (searchState.stop) return 0;
    if (score < beta) return noCut;
    if (score >= strongTableBound) score = beta;
    if (depth < p.nullVerifyDepth) return score;
    s.nullMinPly = ply + 3 * (depth - r) / 4;
    const int verified = search<nodeNonPv>(s, ply, beta - 1, beta, depth - r, false);
    s.nullMinPly = 0;
    return verified >= beta ? score : noCut;
}

// 5c. ProbCut: a good capture whose shallow search clears beta by a margin
// cuts the node (and leaves a lower bound in the table).
int probCut(StrongSearcher& s, int ply, int beta, int depth, bool cutNode, const TableProbe& t,
            std::uint64_t key, std::uint16_t hashMove, bool hashPv) {
    const StrongSearchParams& p = strongParams;
    Board& b = s.board;
    const StrongFrame& f = frameAt(s, ply);
    const int probBeta = beta + p.probCutMargin;
    if (!p.useProbCut || depth < p.probCutMinDepth || beta <= -strongTableBound ||
        beta >= strongTableBound || (t.hit && t.depth >= depth - 3 && t.score < probBeta))
        return noCut;
    MoveScore captures[maxMovesPerList];
    const int n = generateNoisyTo(b, captures);
    strongScoreMoves(s, ply, captures, n, hashMove);
    for (int i = 0; i < n; ++i) {
        strongPickMove(captures, i, n);
        const Move move = captures[i].move;
        if (captures[i].score < orderGoodNoisy) break;  // the rest lose material
        if (!strongSeeGe(b, move, probBeta - f.staticEval)) continue;
        const int piece = b.pos.board[moveFrom(move)].type;
        if (play(s, move)) {
            takeBack(s);
            continue;
        }
        enterMove(s, ply, move, piece, inCheckNow(b));
        int score = -qsearch<false>(s, ply + 1, -probBeta, -probBeta + 1, false);
        if (score >= probBeta)
            score = -search<nodeNonPv>(s, ply + 1, -probBeta, -probBeta + 1, depth - 4, !cutNode);
        takeBack(s);
        if (searchState.stop) return 0;
        if (score >= probBeta) {
            strongTTStore(t.slot, key, scoreToTable(score, ply), f.rawEval, boundLower, depth - 3,
                          move, hashPv);
            return score;
        }
    }
    return noCut;
}

// 7. The moves of the node: the root's in the last iteration's order (those
// before pvFirst have their MultiPV lines already), else generated and
// scored. Returns how many.
template <bool RootNode>
int nodeMoves(StrongSearcher& s, int ply, MoveScore* moves, std::uint16_t hashMove) {
    if (RootNode) {
        const int count = s.rootCount - s.pvFirst;
        for (int i = 0; i < count; ++i)
            moves[i] = MoveScore{s.rootMoves[s.pvFirst + i].move, count - i};
        return count;
    }
    const int count = generateMovesTo(s.board, moves, false);
    strongScoreMoves(s, ply, moves, count, hashMove);
    return count;
}

// 8b. Shallow pruning of a move at depth, decided before it is made from
// its reduction r: a quiet move far below alpha, with a bad history or
// losing the exchange, a capture losing too much; it may then be left out
// unless it gives check.
inline bool prunedUnlessCheck(StrongSearcher& s, const StrongFrame& f, Move move, bool quiet,
                              int history, int depth, int r, int alpha, bool inCheck) {
    const StrongSearchParams& p = strongParams;
    const int lmrDepth = depth - 1 - r > 0 ? depth - 1 - r : 0;
    if (!quiet) return !strongSeeGe(s.board, move, -p.seeCaptureMargin * depth);
    if (!inCheck && lmrDepth <= p.futilityMaxDepth &&
        f.staticEval + p.futilityBase + p.futilityPerDepth * lmrDepth <= alpha)
        return true;
    if (lmrDepth <= p.historyPruneMaxDepth && history < -p.historyPruneMargin * depth) return true;
    return !strongSeeGe(s.board, move, -p.seeQuietMargin * lmrDepth * lmrDepth);
}

// 8c. Singular extension of the hash move: searched without it, the node
// falls short of the hash score by a margin, so the hash move alone holds it
// up (1 ply, 2 when far short). When other moves hold beta too, the node is
// cut: cut gets its score.
template <bool PvNode>
int singularExtension(StrongSearcher& s, int ply, Move move, int depth, int beta, bool cutNode,
                      const TableProbe& t, int& cut) {
    const StrongSearchParams& p = strongParams;
    StrongFrame& f = frameAt(s, ply);
    if (!p.useSingular || depth < p.singularMinDepth || !(t.bound & boundLower) ||
        t.depth < depth - 3 || t.score <= -strongTableBound || t.score >= strongTableBound ||
        ply >= 2 * s.rootDepth)
        return 0;
    const int singularBeta = t.score - p.singularMargin * depth;
    f.excluded = move;
    const int score =
        search<nodeNonPv>(s, ply, singularBeta - 1, singularBeta, (depth - 1) / 2, cutNode);
    f.excluded = 0;
    if (searchState.stop) {
        cut = 0;
        return 0;
    }
    if (score < singularBeta)
        return !PvNode && score < singularBeta - p.singularDoubleMargin && f.doubleExtensions < 6
                   ? 2
                   : 1;
    if (singularBeta >= beta) {
        cut = singularBeta;  // several moves hold
        return 0;
    }
    return t.score >= beta ? -1 : 0;
}

// 8d. The root move now searched, for the status lines (the main thread's).
inline void announceRootMove(const StrongSearcher& s, Move move, int moveCount) {
    if (s.thread != 0) return;
    searchState.status.rootMove = move;
    searchState.status.rootMoveNumber = s.pvFirst + moveCount;
    reportRootMove();
}

// 8e. The reduction adjustments of a late move: more on an expected cut
// node, without improvement, for a quiet move after a capturing hash move;
// less on a PV, for a check, a killer, a good history.
inline int adjustedReduction(int r, bool cutNode, bool improving, bool hashPv, bool givesCheck,
                             bool quiet, bool hashMoveIsCapture, int orderScore, int history) {
    const StrongSearchParams& p = strongParams;
    if (cutNode) ++r;
    if (!improving) r += p.lmrNotImproving;
    if (hashPv) --r;
    if (givesCheck) --r;
    if (hashMoveIsCapture && quiet) ++r;
    if (quiet && orderScore >= orderKiller) --r;
    if (quiet) r -= history / p.lmrHistoryDivisor;
    return r;
}

// 8e. The principal-variation search of the move just made from ply: a
// late move first at the reduced depth (0: not reduced) with a null
// window; above alpha it earns the full depth, then (on the PV) the full
// window.
template <NodeKind Kind>
int searchMove(StrongSearcher& s, int ply, int alpha, int beta, int newDepth, int reduced,
               int moveCount, bool cutNode) {
    constexpr bool PvNode = Kind != nodeNonPv;
    constexpr bool RootNode = Kind == nodeRoot;
    int score = 0;
    if (reduced) {
        score = -search<nodeNonPv>(s, ply + 1, -alpha - 1, -alpha, reduced, true);
        if (score > alpha && reduced < newDepth)
            score = -search<nodeNonPv>(s, ply + 1, -alpha - 1, -alpha, newDepth, !cutNode);
    } else if (!PvNode || moveCount > 1) {
        score = -search<nodeNonPv>(s, ply + 1, -alpha - 1, -alpha, newDepth, !cutNode);
    }
    if (PvNode && (moveCount == 1 || (score > alpha && (RootNode || score < beta))))
        score = -search<nodePv>(s, ply + 1, -beta, -alpha, newDepth, false);
    return score;
}

// 8f. The root bookkeeping: root move index keeps the score of its search
// and its line when it is the first or raised alpha (a change of the best
// move), else a score below every other.
inline void recordRootMove(StrongSearcher& s, int index, Move move, int moveCount, int score,
                           int alpha) {
    StrongRootMove& root = s.rootMoves[index];
    if (moveCount > 1 && score <= alpha) {
        root.score = -strongInfinite;
        return;
    }
    root.score = score;
    root.pv[0] = move;
    int n = s.pvLength[1];
    if (n > strongMaxPly - 1) n = strongMaxPly - 1;
    for (int k = 0; k < n; ++k) root.pv[k + 1] = s.pv[1][k];
    root.pvLength = n + 1;
    if (moveCount > 1) ++s.bestMoveChanges;
}

// 10. The node's result into the table, and into the correction when the
// static evaluation missed it (a quiet best move, out of check, the bound
// on the far side of the evaluation).
template <bool PvNode>
void storeNode(StrongSearcher& s, int ply, const TableProbe& t, std::uint64_t key, int best,
               int beta, Move bestMove, int depth, bool inCheck, bool hashPv) {
    const StrongFrame& f = frameAt(s, ply);
    const int bound = best >= beta ? boundLower : (PvNode && bestMove) ? boundExact : boundUpper;
    if (strongParams.useCorrection && !inCheck && (!bestMove || isQuiet(bestMove)) &&
        best > -strongTableBound && best < strongTableBound &&
        !(bound == boundLower && best <= f.staticEval) &&
        !(bound == boundUpper && best >= f.staticEval))
        learnCorrection(s, f, best, depth);
    strongTTStore(t.slot, key, scoreToTable(best, ply), inCheck ? strongNoEval : f.rawEval, bound,
                  depth, bestMove, hashPv);
}

template <NodeKind Kind>
int search(StrongSearcher& s, int ply, int alpha, int beta, int depth, bool cutNode) {
    Board& b = s.board;
    constexpr bool PvNode = Kind != nodeNonPv;
    constexpr bool RootNode = Kind == nodeRoot;
    const StrongSearchParams& p = strongParams;
    StrongFrame& f = frameAt(s, ply);
    if (PvNode) s.pvLength[ply] = 0;

    // 1. The horizon.
    if (depth <= 0) return qsearch<PvNode>(s, ply, alpha, beta, p.useQsChecks);

    // 2. Count; limits; draws; the ply limit; mate distance.
    countNode(s);
    if (searchState.stop) return 0;
    if (ply > s.selDepth) s.selDepth = ply;
    if (!RootNode) {
        if (isDraw(b, f, frameAt(s, ply - 1).givesCheck)) return 0;
        if (ply >= strongMaxPly - 1) return frameAt(s, ply - 1).givesCheck ? 0 : evaluateBoard(s);
        if (alpha < matedIn(ply)) alpha = matedIn(ply);
        if (beta > mateIn(ply + 1)) beta = mateIn(ply + 1);
        if (alpha >= beta) return alpha;
    }

    // 3. The table; a deep enough bound ends a null-window node.
    const Move excluded = f.excluded;
    const std::uint64_t key = keyValue(b.pos.hashkey);
    const TableProbe t = probeTable(key, ply, excluded);
    const std::uint16_t hashMove = RootNode ? strongPackMove(s.rootMoves[s.pvFirst].move)
                                   : t.hit  ? t.slot.entry.move
                                            : 0;
    const bool hashPv = PvNode || (t.hit && strongTTPv(t.slot.entry));
    if (!PvNode && t.hit && t.depth >= depth && b.pos.fifty < 90 &&
        (t.bound & (t.score >= beta ? boundLower : boundUpper)))
        return t.score;

    // 3b. The endgame tables, where the board has their men, no castling
    // rights, after a capture or a pawn move (the fifty-move count at 0) or
    // deep enough: an exact value, or a bound that ends the node, is final;
    // else a bound on a PV node narrows what its moves may give.
    int tableBest = -strongInfinite, tableMost = strongInfinite;
    if (!RootNode && !excluded && searchTables.largest && b.pos.castleFlags == 0 &&
        b.pos.majors <= searchTables.largest &&
        (b.pos.fifty == 0 || depth >= strongTableProbeDepth)) {
        int score = 0, bound = 0;
        bool countFree = false;
        if (strongProbeNode(s, ply, score, bound, countFree)) {
            if (bound == boundExact || (bound == boundLower ? score >= beta : score <= alpha)) {
                if (countFree)
                    strongTTStore(t.slot, key, scoreToTable(score, ply), strongNoEval, bound,
                                  depth + 6 < strongMaxPly ? depth + 6 : strongMaxPly, 0, hashPv);
                return score;
            }
            if (PvNode && bound == boundLower) {
                tableBest = score;
                if (score > alpha) alpha = score;
            } else if (PvNode) {
                tableMost = score;
            }
        }
    }

    // 4. Static evaluation, and whether it rose since the side's last move.
    const bool inCheck = RootNode ? inCheckNow(b) : frameAt(s, ply - 1).givesCheck;
    const int eval = staticEvaluation(s, f, t, inCheck, excluded);
    const bool improving = isImproving(s, ply, inCheck);
    frameAt(s, ply + 2).killers[0] = frameAt(s, ply + 2).killers[1] = 0;

    // 5. Whole-node pruning, away from the PV and out of check: razoring and
    // reverse futility, the null move, ProbCut.
    if (!PvNode && !inCheck && !excluded) {
        int cut = farFromWindow(s, ply, alpha, beta, depth, eval, improving);
        if (cut == noCut) cut = nullMoveCut(s, ply, beta, depth, eval, cutNode);
        if (cut == noCut) cut = probCut(s, ply, beta, depth, cutNode, t, key, hashMove, hashPv);
        if (cut != noCut) return cut;
    }

    // 6. No hash move on an expected cut or PV node: a shallower search.
    if (p.useIir && !hashMove && !excluded && depth >= p.iirMinDepth && (PvNode || cutNode))
        --depth;

    // 7. The moves.
    MoveScore moves[maxMovesPerList];
    int count = nodeMoves<RootNode>(s, ply, moves, hashMove);

    // 8. Principal-variation search of each move, best first.
    Move quiets[64], captures[32];
    int quietCount = 0, captureCount = 0, moveCount = 0;
    int best = tableBest;
    Move bestMove = 0;
    bool skipQuiets = false;
    const bool prunable = !RootNode && p.usePruning && hasPieces(b, b.pos.side);
    bool hashMoveIsCapture = false;  // known once the hash move, scored first, is picked
    for (int i = 0; i < count; ++i) {
        strongPickMove(moves, i, count);
        const Move move = moves[i].move;
        if (move == excluded) continue;
        const bool quiet = isQuiet(move);
        if (quiet && skipQuiets) continue;
        const bool isHashMove = hashMove && strongPackMove(move) == hashMove;
        if (isHashMove) hashMoveIsCapture = !quiet;
        // 8a. Late-move pruning: past a number of moves no quiet one is
        // searched; they leave the list. Moves are pruned only when one
        // saves the node from a mate, and while no mate is needed to reach
        // alpha (a pruned move might be a shorter one).
        const bool mayPrune = prunable && best > -strongMateBound && alpha < strongMateBound;
        if (mayPrune && quiet && moveCount >= (p.lmpBase + depth * depth) / (2 - improving)) {
            skipQuiets = true;
            count = i + 1 + dropQuiets(moves + i + 1, count - i - 1);
            continue;
        }
        const int piece = b.pos.board[moveFrom(move)].type;
        const int history = quiet ? strongQuietHistory(s, ply, move) : 0;
        int r = strongReductions[depth < 63 ? depth : 63][moveCount < 63 ? moveCount + 1 : 63];

        // 8b. Shallow pruning (a move that gives check escapes it).
        if (mayPrune && prunedUnlessCheck(s, f, move, quiet, history, depth, r, alpha, inCheck) &&
            !strongGivesCheck(b, move)) {
            ++moveCount;  // counted as tried, as if legal
            continue;
        }

        // 8c. Singular extension.
        int extension = 0;
        if (!RootNode && isHashMove && !excluded) {
            int cut = noCut;
            extension = singularExtension<PvNode>(s, ply, move, depth, beta, cutNode, t, cut);
            if (cut != noCut) return cut;
        }

        // 8d. Make it; the royal piece must not stand attacked.
        if (play(s, move)) {
            takeBack(s);
            continue;
        }
        ++moveCount;
        if (RootNode) announceRootMove(s, move, moveCount);
        const bool givesCheck = inCheckNow(b);
        if (extension == 0 && givesCheck && p.useCheckExtension && ply < 2 * s.rootDepth)
            extension = 1;
        enterMove(s, ply, move, piece, givesCheck);
        if (extension == 2) ++frameAt(s, ply + 1).doubleExtensions;
        // No line of a child searched off the PV (null window) may stand in
        // for its own: empty until a PV search of it writes one.
        if (PvNode) s.pvLength[ply + 1] = 0;
        strongTTPrefetch(keyValue(b.pos.hashkey));
        const int newDepth = depth - 1 + extension;

        // 8e. Late moves first at a reduced depth (from 1 to the full one).
        int reduced = 0;
        const bool late = moveCount > 1 + (RootNode ? 1 : 0);
        if (p.useLmr && depth >= 2 && late && (quiet || moves[i].score < orderGoodNoisy)) {
            r = adjustedReduction(r, cutNode, improving, hashPv, givesCheck, quiet,
                                  hashMoveIsCapture, moves[i].score, history);
            reduced = newDepth - r < newDepth ? newDepth - r : newDepth;
            if (reduced < 1) reduced = 1;
        }
        const int score =
            searchMove<Kind>(s, ply, alpha, beta, newDepth, reduced, moveCount, cutNode);
        takeBack(s);
        if (searchState.stop) return 0;

        // 8f. The root keeps each move's score and line.
        if (RootNode) recordRootMove(s, s.pvFirst + i, move, moveCount, score, alpha);

        // 8g. Best so far; a cut-off ends the node.
        if (score > best) {
            best = score;
            if (score > alpha) {
                bestMove = move;
                if (PvNode) copyPv(s, ply, move);
                if (score >= beta) break;
                alpha = score;
            }
        }
        if (move != bestMove) {
            if (quiet && quietCount < 64)
                quiets[quietCount++] = move;
            else if (!quiet && captureCount < 32)
                captures[captureCount++] = move;
        }
    }

    // 9. No legal move: mate or stalemate (or only the excluded move).
    if (moveCount == 0) return excluded ? alpha : inCheck ? matedIn(ply) : 0;

    // 10. What the cut-off teaches; the table.
    if (best > tableMost) best = tableMost;
    if (best >= beta && bestMove)
        strongUpdateStats(s, ply, bestMove, depth, quiets, quietCount, captures, captureCount);
    if (!excluded) storeNode<PvNode>(s, ply, t, key, best, beta, bestMove, depth, inCheck, hashPv);
    return best;
}

}  // namespace

int strongSearchRoot(StrongSearcher& s, int alpha, int beta, int depth) {
    return search<nodeRoot>(s, 0, alpha, beta, depth, false);
}
