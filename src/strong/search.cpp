// strong/search.cpp: the strong style's principal-variation search and
// quiescence search.
#include "strong/search.h"

#include <cmath>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "strong/eval.h"
#include "strong/order.h"
#include "strong/params.h"
#include "strong/tt.h"

namespace {

enum NodeKind { nodeRoot, nodePv, nodeNonPv };

inline int mateIn(int ply) { return strongMate - ply; }
inline int matedIn(int ply) { return -strongMate + ply; }

// The table keeps mate scores as distances from the node that stores them.
inline int scoreToTable(int score, int ply) {
    return score >= strongMateBound ? score + ply : score <= -strongMateBound ? score - ply : score;
}
inline int scoreFromTable(int score, int ply) {
    return score >= strongMateBound ? score - ply : score <= -strongMateBound ? score + ply : score;
}

// Every 2048 nodes: the console (which may stop or turn a ponder search into
// a timed one), then the clock and the node limit.
[[gnu::noinline]] void checkLimits(StrongSearcher& s) {
    // What a status line ("stat01") reads while the search runs.
    nodes = static_cast<int>(static_cast<unsigned>(s.nodes));
    qnodes = 0;
    pollInput();
    if (nowMs() >= limits.stopTime) stopped = 1;
    if (limits.nodes >= 0 && static_cast<double>(s.nodes) >= limits.nodes) stopped = 1;
}

inline void countNode(StrongSearcher& s) {
    if ((++s.nodes & 2047) == 0) checkLimits(s);
}

// A draw by the fifty-move rule, or a repetition of a position since the
// last capture or pawn move (and since the last null move of the path).
inline bool isDraw(const StrongFrame& f) {
    if (pos.fifty >= 100) return true;
    int floor = pos.histTop - pos.fifty;
    if (floor < f.histFloor) floor = f.histFloor;
    for (int i = pos.histTop - 2; i >= floor; i -= 2)
        if (history[i].hashkey == pos.hashkey) return true;
    return false;
}

// The side has a piece besides pawns and the royal piece: a null move is
// then rarely worse than a real one (zugzwang stays unlikely).
inline bool hasPieces(int side) {
    for (int i = 1; i <= pos.pieceCount; ++i) {
        const int code = pos.board[pos.pieceList[i]].type;
        if (code >= whiteCommoner && code <= blackQueen && (code & 1) == side) return true;
    }
    return false;
}

inline bool inCheckNow() { return squareAttacked(pos.kingSquare[pos.side], pos.side ^ 1); }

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

// The pawns' key of the position after move (just made) from ply.
inline std::uint64_t pawnKeyAfter(const StrongFrame& f, Move move, int piece) {
    std::uint64_t key = f.pawnKey;
    const Square from = moveFrom(move), to = moveTo(move);
    if (piece <= blackPawn) {
        key ^= pieceKey(piece, from);
        if (!(move & flagPromotion)) key ^= pieceKey(piece, to);
    }
    if (move & flagEnPassant) {
        const int victim = piece == whitePawn ? blackPawn : whitePawn;
        key ^= pieceKey(victim, piece == whitePawn ? to - 12 : to + 12);
    } else {
        const int captured = history[pos.histTop - 1].capturedCell.type;
        if (captured == whitePawn || captured == blackPawn) key ^= pieceKey(captured, to);
    }
    return key;
}

// The evaluation with what searches of this pawn structure found beyond it.
inline int corrected(const StrongSearcher& s, const StrongFrame& f, int raw) {
    if (!strongParams.useCorrection) return raw;
    const int c = s.correction[pos.side][f.pawnKey & (strongCorrectionEntries - 1)] / 32;
    const int v = raw + c;
    return v > strongMateBound - 1   ? strongMateBound - 1
           : v < 1 - strongMateBound ? 1 - strongMateBound
                                     : v;
}

// After a search of ply: its score against the evaluation, weighted by depth.
inline void learnCorrection(StrongSearcher& s, const StrongFrame& f, int score, int depth) {
    std::int16_t& e = s.correction[pos.side][f.pawnKey & (strongCorrectionEntries - 1)];
    int target = (score - f.rawEval) * 32;
    target = target > 8192 ? 8192 : target < -8192 ? -8192 : target;
    int weight = depth + 1;
    if (weight > strongParams.correctionWeightMax) weight = strongParams.correctionWeightMax;
    e = static_cast<std::int16_t>((e * (256 - weight) + target * weight) / 256);
}

// The frame of the move about to be searched from ply.
inline void enterMove(StrongSearcher& s, int ply, Move move, int piece, bool givesCheck) {
    StrongFrame& f = frameAt(s, ply);
    const int to = strongSquare64(moveTo(move));
    frameAt(s, ply + 1).pawnKey = pawnKeyAfter(f, move, piece);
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
    StrongFrame& f = frameAt(s, ply);
    if (PvNode) s.pvLength[ply] = 0;

    // 1. Count; limits; the ply limit.
    countNode(s);
    if (stopped) return 0;
    const bool inCheck = ply > 0 ? frameAt(s, ply - 1).givesCheck : inCheckNow();
    if (ply >= strongMaxPly - 1) return inCheck ? 0 : strongEvaluateCached(s.pawnCache);

    // 2. The table.
    const std::uint64_t key = keyValue(pos.hashkey);
    bool hit = false;
    StrongTTEntry* entry = strongTTProbe(key, hit);
    const int hashScore = hit ? scoreFromTable(entry->score, ply) : 0;
    const int hashBound = hit ? strongTTBound(*entry) : 0;
    const std::uint16_t hashMove = hit ? entry->move : 0;
    if (!PvNode && hit && (hashBound & (hashScore >= beta ? boundLower : boundUpper)))
        return hashScore;

    // 3. Stand pat, unless in check.
    int eval = strongNoEval, best = -strongInfinite;
    if (!inCheck) {
        f.rawEval =
            hit && entry->eval != strongNoEval ? entry->eval : strongEvaluateCached(s.pawnCache);
        eval = corrected(s, f, f.rawEval);
        best = eval;
        if (hit && (hashBound & (hashScore > eval ? boundLower : boundUpper))) best = hashScore;
        if (best >= beta) {
            if (!hit)
                strongTTStore(entry, key, scoreToTable(best, ply), f.rawEval, boundLower, -1, 0,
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
        inCheck || quietChecks ? generateMovesTo(moves, false) : generateNoisyTo(moves);
    strongScoreMoves(s, ply, moves, count, hashMove);
    const int futilityBase = eval + strongParams.qsDeltaMargin;
    Move bestMove = 0;
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        strongPickMove(moves, i, count);
        const Move move = moves[i].move;
        if (quietChecks && isQuiet(move)) {
            // A check that does not give the piece away.
            if (!strongGivesCheck(move) || !strongSeeGe(move, 0)) continue;
        } else if (!inCheck) {
            // Under-promotions, captures that cannot reach alpha, losing
            // exchanges.
            if (moves[i].score <= orderUnderPromotion) continue;
            if (!(move & flagPromotion) && best > -strongMateBound) {
                const int reach = futilityBase + strongSeeValue[pos.board[moveTo(move)].type];
                if (!(move & flagEnPassant) && reach <= alpha) {
                    if (reach > best) best = reach;
                    continue;
                }
            }
            if (moves[i].score < orderGoodNoisy / 2 && !strongSeeGe(move, 0)) continue;
        }
        const int piece = pos.board[moveFrom(move)].type;
        if (makeMove(move)) {
            unmakeMove();
            continue;
        }
        ++legal;
        enterMove(s, ply, move, piece, inCheckNow());
        strongTTPrefetch(keyValue(pos.hashkey));
        const int score = -qsearch<PvNode>(s, ply + 1, -beta, -alpha, false);
        unmakeMove();
        if (stopped) return 0;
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
    strongTTStore(entry, key, scoreToTable(best, ply), inCheck ? strongNoEval : f.rawEval,
                  best >= beta ? boundLower : boundUpper, 0, bestMove, PvNode);
    return best;
}

template <NodeKind Kind>
int search(StrongSearcher& s, int ply, int alpha, int beta, int depth, bool cutNode) {
    constexpr bool PvNode = Kind != nodeNonPv;
    constexpr bool RootNode = Kind == nodeRoot;
    const StrongSearchParams& p = strongParams;
    StrongFrame& f = frameAt(s, ply);
    if (PvNode) s.pvLength[ply] = 0;

    // 1. The horizon.
    if (depth <= 0) return qsearch<PvNode>(s, ply, alpha, beta, p.useQsChecks);

    // 2. Count; limits; draws; the ply limit; mate distance.
    countNode(s);
    if (stopped) return 0;
    if (ply > s.selDepth) s.selDepth = ply;
    if (!RootNode) {
        if (isDraw(f)) return 0;
        if (ply >= strongMaxPly - 1)
            return frameAt(s, ply - 1).givesCheck ? 0 : strongEvaluateCached(s.pawnCache);
        if (alpha < matedIn(ply)) alpha = matedIn(ply);
        if (beta > mateIn(ply + 1)) beta = mateIn(ply + 1);
        if (alpha >= beta) return alpha;
    }

    // 3. The table; a deep enough bound ends a null-window node.
    const Move excluded = f.excluded;
    const std::uint64_t key = keyValue(pos.hashkey);
    bool hit = false;
    StrongTTEntry* entry = excluded ? nullptr : strongTTProbe(key, hit);
    const int hashScore = hit ? scoreFromTable(entry->score, ply) : 0;
    const int hashDepth = hit ? strongTTDepth(*entry) : -100;
    const int hashBound = hit ? strongTTBound(*entry) : 0;
    const std::uint16_t hashMove = RootNode ? strongPackMove(s.rootMoves[s.pvFirst].move)
                                   : hit    ? entry->move
                                            : 0;
    const bool hashPv = PvNode || (hit && strongTTPv(*entry));
    if (!PvNode && hit && hashDepth >= depth && pos.fifty < 90 &&
        (hashBound & (hashScore >= beta ? boundLower : boundUpper)))
        return hashScore;

    // 4. Static evaluation, and whether it rose since the side's last move.
    const int us = pos.side;
    const bool inCheck = RootNode ? inCheckNow() : frameAt(s, ply - 1).givesCheck;
    f.inCheck = inCheck;
    int eval = strongNoEval;
    if (inCheck) {
        f.staticEval = strongNoEval;
    } else if (excluded) {
        eval = f.staticEval;  // the same node, searched before
    } else {
        f.rawEval =
            hit && entry->eval != strongNoEval ? entry->eval : strongEvaluateCached(s.pawnCache);
        eval = f.staticEval = corrected(s, f, f.rawEval);
        if (hit && (hashBound & (hashScore > eval ? boundLower : boundUpper))) eval = hashScore;
    }
    const int before2 = frameAt(s, ply - 2).staticEval, before4 = frameAt(s, ply - 4).staticEval;
    const bool improving = !inCheck && (before2 != strongNoEval   ? f.staticEval > before2
                                        : before4 != strongNoEval ? f.staticEval > before4
                                                                  : true);
    frameAt(s, ply + 2).killers[0] = frameAt(s, ply + 2).killers[1] = 0;

    // 5. Whole-node pruning, away from the PV and out of check.
    if (!PvNode && !inCheck && !excluded) {
        if (p.usePruning) {
            // Razoring: far below alpha, only captures can save the node.
            if (depth <= p.razorMaxDepth && eval + p.razorMargin * depth < alpha) {
                const int score = qsearch<false>(s, ply, alpha - 1, alpha, p.useQsChecks);
                if (score < alpha) return score;
            }
            // Reverse futility: far above beta, the opponent has no time to
            // come back.
            if (depth <= p.rfpMaxDepth && eval - p.rfpMargin * (depth - improving) >= beta &&
                eval < strongMateBound)
                return eval;
        }
        // Null move: even passing keeps the score above beta.
        if (p.useNullMove && frameAt(s, ply - 1).move != 0 && ply >= s.nullMinPly &&
            depth >= p.nullMinDepth && eval >= beta && f.staticEval >= beta &&
            beta > -strongMateBound && hasPieces(us)) {
            int r = p.nullBase + depth / p.nullDepthDivisor;
            const int extra = (eval - beta) / p.nullEvalDivisor;
            r += extra < 3 ? extra : 3;
            f.move = 0;
            f.givesCheck = false;  // the side that passes was not in check
            f.piece = 0;
            f.to = 0;
            f.contHist = &s.contHistory[0][0];
            frameAt(s, ply + 1).histFloor = pos.histTop;
            frameAt(s, ply + 1).pawnKey = f.pawnKey;
            frameAt(s, ply + 1).doubleExtensions = f.doubleExtensions;
            const int savedEnPassant = makeNullMove();
            int score = -search<nodeNonPv>(s, ply + 1, -beta, -beta + 1, depth - r, !cutNode);
            unmakeNullMove(savedEnPassant);
            if (stopped) return 0;
            if (score >= beta) {
                if (score >= strongMateBound) score = beta;
                if (depth < p.nullVerifyDepth) return score;
                // Deep: verify with a search that plays no null move in its
                // first plies, against zugzwang.
                s.nullMinPly = ply + 3 * (depth - r) / 4;
                const int verified = search<nodeNonPv>(s, ply, beta - 1, beta, depth - r, false);
                s.nullMinPly = 0;
                if (verified >= beta) return score;
            }
        }
    }

    // 5b. ProbCut: a good capture whose shallow search clears beta by a
    // margin cuts the node.
    const int probBeta = beta + p.probCutMargin;
    if (!PvNode && !inCheck && !excluded && p.useProbCut && depth >= p.probCutMinDepth &&
        beta > -strongMateBound && beta < strongMateBound &&
        !(hit && hashDepth >= depth - 3 && hashScore < probBeta)) {
        MoveScore captures[maxMovesPerList];
        const int n = generateNoisyTo(captures);
        strongScoreMoves(s, ply, captures, n, hashMove);
        for (int i = 0; i < n; ++i) {
            strongPickMove(captures, i, n);
            const Move move = captures[i].move;
            if (captures[i].score < orderGoodNoisy) break;  // the rest lose material
            if (!strongSeeGe(move, probBeta - f.staticEval)) continue;
            const int piece = pos.board[moveFrom(move)].type;
            if (makeMove(move)) {
                unmakeMove();
                continue;
            }
            enterMove(s, ply, move, piece, inCheckNow());
            int score = -qsearch<false>(s, ply + 1, -probBeta, -probBeta + 1, false);
            if (score >= probBeta)
                score =
                    -search<nodeNonPv>(s, ply + 1, -probBeta, -probBeta + 1, depth - 4, !cutNode);
            unmakeMove();
            if (stopped) return 0;
            if (score >= probBeta) {
                strongTTStore(entry, key, scoreToTable(score, ply), f.rawEval, boundLower,
                              depth - 3, move, hashPv);
                return score;
            }
        }
    }

    // 6. No hash move on an expected cut or PV node: a shallower search.
    if (p.useIir && !hashMove && !excluded && depth >= p.iirMinDepth && (PvNode || cutNode))
        --depth;

    // 7. The moves: the root's in the last iteration's order, else generated
    // and scored.
    MoveScore moves[maxMovesPerList];
    int count;
    if (RootNode) {
        // Root moves before pvFirst have their MultiPV lines already.
        count = s.rootCount - s.pvFirst;
        for (int i = 0; i < count; ++i)
            moves[i] = MoveScore{s.rootMoves[s.pvFirst + i].move, count - i};
    } else {
        count = generateMovesTo(moves, false);
        strongScoreMoves(s, ply, moves, count, hashMove);
    }

    // 8. Principal-variation search of each move, best first.
    Move quiets[64], captures[32];
    int quietCount = 0, captureCount = 0, moveCount = 0;
    int best = -strongInfinite;
    Move bestMove = 0;
    bool skipQuiets = false;
    const bool prunable = !RootNode && p.usePruning && hasPieces(us);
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
        // searched; they leave the list.
        if (prunable && quiet && best > -strongMateBound &&
            moveCount >= (p.lmpBase + depth * depth) / (2 - improving)) {
            skipQuiets = true;
            count = i + 1 + dropQuiets(moves + i + 1, count - i - 1);
            continue;
        }
        const int piece = pos.board[moveFrom(move)].type;
        const int history = quiet ? strongQuietHistory(s, ply, move) : 0;
        int r = strongReductions[depth < 63 ? depth : 63][moveCount < 63 ? moveCount + 1 : 63];

        // 8b. Shallow pruning, decided before the move is made (a move that
        // gives check escapes it).
        bool pruneUnlessCheck = false;
        if (prunable && best > -strongMateBound) {
            const int lmrDepth = depth - 1 - r > 0 ? depth - 1 - r : 0;
            if (quiet) {
                if (!inCheck && lmrDepth <= p.futilityMaxDepth &&
                    f.staticEval + p.futilityBase + p.futilityPerDepth * lmrDepth <= alpha)
                    pruneUnlessCheck = true;
                else if (lmrDepth <= p.historyPruneMaxDepth &&
                         history < -p.historyPruneMargin * depth)
                    pruneUnlessCheck = true;
                else if (!strongSeeGe(move, -p.seeQuietMargin * lmrDepth * lmrDepth))
                    pruneUnlessCheck = true;
            } else if (!strongSeeGe(move, -p.seeCaptureMargin * depth)) {
                pruneUnlessCheck = true;
            }
        }

        if (pruneUnlessCheck && !strongGivesCheck(move)) {
            ++moveCount;  // counted as tried, as if legal
            continue;
        }

        // 8c. Singular extension: the hash move alone holds the node up.
        int extension = 0;
        if (!RootNode && isHashMove && p.useSingular && depth >= p.singularMinDepth && !excluded &&
            (hashBound & boundLower) && hashDepth >= depth - 3 && hashScore > -strongMateBound &&
            hashScore < strongMateBound && ply < 2 * s.rootDepth) {
            const int singularBeta = hashScore - p.singularMargin * depth;
            f.excluded = move;
            const int score =
                search<nodeNonPv>(s, ply, singularBeta - 1, singularBeta, (depth - 1) / 2, cutNode);
            f.excluded = 0;
            if (stopped) return 0;
            if (score < singularBeta) {
                extension = 1;
                if (!PvNode && score < singularBeta - p.singularDoubleMargin &&
                    f.doubleExtensions < 6) {
                    extension = 2;
                }
            } else if (singularBeta >= beta) {
                return singularBeta;  // several moves hold: cut
            } else if (hashScore >= beta) {
                extension = -1;
            }
        }

        // 8d. Make it; the royal piece must not stand attacked.
        if (makeMove(move)) {
            unmakeMove();
            continue;
        }
        ++moveCount;
        if (RootNode) {
            progress.rootMove = move;
            progress.rootMoveNumber = s.pvFirst + moveCount;
            reportRootMove();
        }
        const bool givesCheck = inCheckNow();
        if (extension == 0 && givesCheck && p.useCheckExtension && ply < 2 * s.rootDepth)
            extension = 1;
        enterMove(s, ply, move, piece, givesCheck);
        if (extension == 2) ++frameAt(s, ply + 1).doubleExtensions;
        strongTTPrefetch(keyValue(pos.hashkey));
        const int newDepth = depth - 1 + extension;

        // 8e. Late moves first with a reduced null window; a score above
        // alpha earns the full depth, then (on the PV) the full window.
        int score = 0;
        const bool late = moveCount > 1 + (RootNode ? 1 : 0);
        if (p.useLmr && depth >= 2 && late && (quiet || moves[i].score < orderGoodNoisy)) {
            if (cutNode) ++r;
            if (!improving) r += p.lmrNotImproving;
            if (hashPv) --r;
            if (givesCheck) --r;
            if (hashMoveIsCapture && quiet) ++r;
            if (quiet && moves[i].score >= orderKiller) --r;
            if (quiet) r -= history / p.lmrHistoryDivisor;
            int reduced = newDepth - r;
            if (reduced > newDepth) reduced = newDepth;
            if (reduced < 1) reduced = 1;
            score = -search<nodeNonPv>(s, ply + 1, -alpha - 1, -alpha, reduced, true);
            if (score > alpha && reduced < newDepth)
                score = -search<nodeNonPv>(s, ply + 1, -alpha - 1, -alpha, newDepth, !cutNode);
        } else if (!PvNode || moveCount > 1) {
            score = -search<nodeNonPv>(s, ply + 1, -alpha - 1, -alpha, newDepth, !cutNode);
        }
        if (PvNode && (moveCount == 1 || (score > alpha && (RootNode || score < beta))))
            score = -search<nodePv>(s, ply + 1, -beta, -alpha, newDepth, false);
        unmakeMove();
        if (stopped) return 0;

        // 8f. The root keeps each move's score and line.
        if (RootNode) {
            StrongRootMove& root = s.rootMoves[s.pvFirst + i];
            if (moveCount == 1 || score > alpha) {
                root.score = score;
                root.pv[0] = move;
                int n = s.pvLength[1];
                if (n > strongMaxPly - 1) n = strongMaxPly - 1;
                for (int k = 0; k < n; ++k) root.pv[k + 1] = s.pv[1][k];
                root.pvLength = n + 1;
                if (moveCount > 1) ++s.bestMoveChanges;
            } else {
                root.score = -strongInfinite;
            }
        }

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
    if (best >= beta && bestMove)
        strongUpdateStats(s, ply, bestMove, depth, quiets, quietCount, captures, captureCount);
    if (!excluded) {
        const int bound = best >= beta           ? boundLower
                          : (PvNode && bestMove) ? boundExact
                                                 : boundUpper;
        if (p.useCorrection && !inCheck && (!bestMove || isQuiet(bestMove)) &&
            best > -strongMateBound && best < strongMateBound &&
            !(bound == boundLower && best <= f.staticEval) &&
            !(bound == boundUpper && best >= f.staticEval))
            learnCorrection(s, f, best, depth);
        strongTTStore(entry, key, scoreToTable(best, ply), inCheck ? strongNoEval : f.rawEval,
                      bound, depth, bestMove, hashPv);
    }
    return best;
}

}  // namespace

int strongSearchRoot(StrongSearcher& s, int alpha, int beta, int depth) {
    return search<nodeRoot>(s, 0, alpha, beta, depth, false);
}
