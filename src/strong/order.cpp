// strong/order.cpp: static exchange evaluation on the mailbox, move
// scores and the history updates of the strong search.
#include "strong/order.h"

#include <cstdlib>

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "strong/eval.h"
#include "strong/params.h"
#include "strong/tt.h"

namespace {

// Squares of the pieces an exchange has spent (bits square64): they count
// as empty, so that the sliders behind them come into play. The board
// itself is never written.
using Spent = std::uint64_t;

// The first cell from to along step that holds an unspent piece, or the
// border (whose bit is 0).
inline Square firstOnRay(const Position& pos, Square to, int step, Spent spent) {
    Square t = to + step;
    while (pos.board[t].type == pieceEmpty || (squareBit[t] & spent)) t += step;
    return t;
}

// The least valuable unspent piece of side that attacks to; 0 when none.
Square leastAttacker(const Position& pos, Square to, int side, Spent spent, int& code) {
    const bool white = side == sideWhite;
    const int pawn = white ? whitePawn : blackPawn;
    const int commoner = white ? whiteCommoner : blackCommoner;
    const int bishop = white ? whiteBishop : blackBishop;
    const int rook = white ? whiteRook : blackRook;
    const int queen = white ? whiteQueen : blackQueen;
    const int royal = white ? whiteRoyal : blackRoyal;
    const BoardCell* b = pos.board;
    auto holds = [&](Square t, int piece) { return b[t].type == piece && !(squareBit[t] & spent); };
    // 1. Pawns stand behind the square diagonally.
    for (int d : pawnCaptureSteps[side]) {
        if (holds(to - d, pawn)) {
            code = pawn;
            return to - d;
        }
    }
    // 2. The commoner next to it.
    for (int d : commonerSteps) {
        if (holds(to + d, commoner)) {
            code = commoner;
            return to + d;
        }
    }
    // 3. Sliders: the first piece of each ray.
    Square diagonal[4], straight[4];
    for (int i = 0; i < 4; ++i) diagonal[i] = firstOnRay(pos, to, diagonalRays[i], spent);
    for (int i = 0; i < 4; ++i) straight[i] = firstOnRay(pos, to, straightRays[i], spent);
    for (Square s : diagonal)
        if (b[s].type == bishop) return code = bishop, s;
    for (Square s : straight)
        if (b[s].type == rook) return code = rook, s;
    for (Square s : diagonal)
        if (b[s].type == queen) return code = queen, s;
    for (Square s : straight)
        if (b[s].type == queen) return code = queen, s;
    // 4. The royal piece jumps.
    for (int d : royalJumps) {
        if (holds(to + d, royal)) {
            code = royal;
            return to + d;
        }
    }
    return 0;
}

inline void gravity(std::int16_t& entry, int bonus) {
    entry = static_cast<std::int16_t>(entry + bonus - entry * std::abs(bonus) / 16384);
}

inline int capturedCode(const Position& pos, Move move) {
    if (move & flagEnPassant) return pos.side == sideWhite ? blackPawn : whitePawn;
    const int code = pos.board[moveTo(move)].type;
    return code == pieceEmpty ? 0 : code;
}

// The step from a to b when they share a line (rank, file, diagonal), else 0;
// straight tells which kind of line.
inline int lineStep(Square a, Square b, bool& straight) {
    const int df = fileOf[b] - fileOf[a], dr = rankOf[b] - rankOf[a];
    straight = df == 0 || dr == 0;
    if (!straight && df != dr && df != -dr) return 0;
    return (df > 0) - (df < 0) + 12 * ((dr > 0) - (dr < 0));
}

// The first occupied cell after from along step, ignoring the cell skip.
inline Square firstBeyond(const Position& pos, Square from, int step, Square skip) {
    Square t = from + step;
    while (pos.board[t].type == pieceEmpty || t == skip) t += step;
    return t;
}

// Whether a slider of code moves along straight or diagonal lines.
inline bool slidesAlong(int code, bool straight) {
    const int kind = kindOf(code);
    return kind == kindQueen || kind == (straight ? kindRook : kindBishop);
}

}  // namespace

bool strongGivesCheck(Board& b, Move move) {
    // Castling and en passant move two pieces: played and tested.
    if (move & (flagCastle | flagEnPassant)) {
        makeMove(b, move);
        const bool check = squareAttacked(b, b.pos.kingSquare[b.pos.side], b.pos.side ^ 1);
        unmakeMove(b);
        return check;
    }
    const Position& pos = b.pos;
    const int us = pos.side;
    const Square royal = pos.kingSquare[us ^ 1];
    const Square from = moveFrom(move), to = moveTo(move);
    int code = pos.board[from].type;
    if (move & flagPromotion) {
        code = promotedCode(move) + (us == sideBlack ? 1 : 0);
    }

    // 1. The piece from its new square.
    bool straight = false;
    switch (kindOf(code)) {
        case kindPawn:
            if (us == sideWhite ? (royal == to + 13 || royal == to + 11)
                                : (royal == to - 13 || royal == to - 11))
                return true;
            break;
        case kindCommoner:
            if (distance[to][royal] == 1) return true;
            break;
        case kindRoyal:
            break;  // a royal piece never attacks the other: that square is attacked too
        default:
            if (const int step = lineStep(to, royal, straight)) {
                if (slidesAlong(code, straight) && firstBeyond(pos, to, step, from) == royal)
                    return true;
            }
            break;
    }

    // 2. A line from the royal piece through the origin, opened.
    const int step = lineStep(royal, from, straight);
    if (!step) return false;
    const Square beyond = firstBeyond(pos, royal, step, 0);
    if (beyond != from) return false;  // something else stands between
    const Square behind = firstBeyond(pos, from, step, 0);
    bool sameLine = false;
    const int along = lineStep(royal, to, sameLine);
    if (along == step && sameLine == straight && distance[royal][to] < distance[royal][behind])
        return false;  // the piece stays on the line, still in the way
    const BoardCell c = pos.board[behind];
    return c.colour == (us == sideWhite ? colourWhite : colourBlack) &&
           slidesAlong(c.type, straight);
}

bool strongSeeGe(const Board& b, Move move, int threshold) {
    if (move & flagCastle) return threshold <= 0;
    const Position& pos = b.pos;
    const Square from = moveFrom(move), to = moveTo(move);
    // 1. The capture itself, and the mover standing there to be taken.
    int swap = strongSeeValue[capturedCode(pos, move)] - threshold;
    if (swap < 0) return false;
    swap = strongSeeValue[pos.board[from].type] - swap;
    if (swap <= 0) return true;

    // 2. The pieces of the exchange are spent as they capture, so that the
    // sliders behind them come into play.
    Spent spent = squareBit[from];
    int n = 1;
    if (move & flagEnPassant) {
        spent |= squareBit[pos.side == sideWhite ? to - 12 : to + 12];
        ++n;
    }
    int side = pos.side;
    int result = 1;
    while (n < 40) {
        side ^= 1;
        int code = 0;
        const Square attacker = leastAttacker(pos, to, side, spent, code);
        if (!attacker) break;
        result ^= 1;
        if (code == whiteRoyal || code == blackRoyal) {
            // The royal piece may take only when nothing takes it back.
            int other = 0;
            if (leastAttacker(pos, to, side ^ 1, spent, other)) result ^= 1;
            break;
        }
        swap = strongSeeValue[code] - swap;
        if (swap < result) break;
        spent |= squareBit[attacker];
        ++n;
    }
    return result;
}

void strongScoreMoves(StrongSearcher& s, int ply, MoveScore* moves, int count,
                      std::uint16_t hashMove) {
    const StrongFrame& f = frameAt(s, ply);
    const StrongFrame& previous = frameAt(s, ply - 1);
    const Move counter = s.counterMoves[previous.piece][previous.to];
    for (int i = 0; i < count; ++i) {
        MoveScore& m = moves[i];
        const Move move = m.move;
        if (hashMove && strongPackMove(move) == hashMove) {
            m.score = orderHashMove;
        } else if (move & (flagCapture | flagPromotion)) {
            if ((move & flagPromotion) && !(move & flagPromoQueen)) {
                m.score = orderUnderPromotion;
                continue;
            }
            const int attacker = s.board.pos.board[moveFrom(move)].type;
            const int victim = capturedCode(s.board.pos, move);
            int value = strongSeeValue[victim];
            if (move & flagPromotion)
                value += strongSeeValue[whiteQueen] - strongSeeValue[whitePawn];
            const int learnt =
                victim ? s.captureHistory[attacker][square64[moveTo(move)]][kindOf(victim)] : 0;
            const bool good =
                strongSeeValue[victim] >= strongSeeValue[attacker] || strongSeeGe(s.board, move, 0);
            m.score = (good ? orderGoodNoisy : orderBadNoisy) + 16 * value -
                      strongSeeValue[attacker] / 16 + learnt / 16;
        } else if (move == f.killers[0]) {
            m.score = orderKiller + 2;
        } else if (move == f.killers[1]) {
            m.score = orderKiller + 1;
        } else if (move == counter && strongParams.useContinuationHistory) {
            m.score = orderKiller;
        } else {
            m.score = strongQuietHistory(s, ply, move);
        }
    }
}

void strongPickMove(MoveScore* moves, int i, int count) {
    int best = i;
    for (int j = i + 1; j < count; ++j)
        if (moves[j].score > moves[best].score) best = j;
    if (best != i) {
        const MoveScore t = moves[i];
        moves[i] = moves[best];
        moves[best] = t;
    }
}

int strongQuietHistory(StrongSearcher& s, int ply, Move move) {
    const int from = square64[moveFrom(move)], to = square64[moveTo(move)];
    const int piece = s.board.pos.board[moveFrom(move)].type;
    int score = s.mainHistory[s.board.pos.side][from][to];
    if (strongParams.useContinuationHistory) {
        score += (*frameAt(s, ply - 1).contHist)[piece][to];
        score += (*frameAt(s, ply - 2).contHist)[piece][to];
        score += (*frameAt(s, ply - 4).contHist)[piece][to] / 2;
    }
    return score;
}

void strongUpdateStats(StrongSearcher& s, int ply, Move best, int depth, const Move* quiets,
                       int quietCount, const Move* captures, int captureCount) {
    const StrongSearchParams& p = strongParams;
    int bonus = p.historyBonusPerDepth * depth - p.historyBonusOffset;
    if (bonus > p.historyBonusMax) bonus = p.historyBonusMax;
    if (bonus < 1) bonus = 1;
    const int side = s.board.pos.side;
    auto quietUpdate = [&](Move move, int amount) {
        const int from = square64[moveFrom(move)], to = square64[moveTo(move)];
        const int piece = s.board.pos.board[moveFrom(move)].type;
        gravity(s.mainHistory[side][from][to], amount);
        for (int back : {1, 2, 4}) {
            const StrongFrame& f = frameAt(s, ply - back);
            if (f.move) gravity((*f.contHist)[piece][to], amount);
        }
    };
    auto captureUpdate = [&](Move move, int amount) {
        const int victim = capturedCode(s.board.pos, move);
        if (!victim) return;  // a promotion by a step
        const int piece = s.board.pos.board[moveFrom(move)].type;
        gravity(s.captureHistory[piece][square64[moveTo(move)]][kindOf(victim)], amount);
    };

    if (!(best & (flagCapture | flagPromotion))) {
        quietUpdate(best, bonus);
        for (int i = 0; i < quietCount; ++i) quietUpdate(quiets[i], -bonus);
        StrongFrame& f = frameAt(s, ply);
        if (f.killers[0] != best) {
            f.killers[1] = f.killers[0];
            f.killers[0] = best;
        }
        const StrongFrame& previous = frameAt(s, ply - 1);
        if (previous.move) s.counterMoves[previous.piece][previous.to] = best;
    } else {
        captureUpdate(best, bonus);
    }
    for (int i = 0; i < captureCount; ++i) captureUpdate(captures[i], -bonus);
}
