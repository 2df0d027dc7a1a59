// strong/order.cpp: static exchange evaluation on the mailbox, move
// scores and the history updates of the strong search.
#include "strong/order.h"

#include <cstdlib>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/tables.h"
#include "strong/eval.h"
#include "strong/params.h"
#include "strong/tt.h"

namespace {

constexpr BoardCell emptyCell{colourEmpty, pieceEmpty};
constexpr int commonerSteps[8] = {1, -1, 12, -12, 13, -13, 11, -11};
constexpr int royalJumps[8] = {14, 10, 25, 23, -14, -10, -25, -23};
constexpr int diagonalRays[4] = {13, 11, -13, -11};
constexpr int straightRays[4] = {12, -12, 1, -1};

// The first occupied cell from to along step.
inline Square firstOnRay(Square to, int step) {
    Square t = to + step;
    while (pos.board[t].type == pieceEmpty) t += step;
    return t;
}

// The least valuable piece of side that attacks to, by the board as it is
// now (pieces already spent in the exchange are off it); 0 when none.
Square leastAttacker(Square to, int side, int& code) {
    const bool white = side == sideWhite;
    const int pawn = white ? whitePawn : blackPawn;
    const int commoner = white ? whiteCommoner : blackCommoner;
    const int bishop = white ? whiteBishop : blackBishop;
    const int rook = white ? whiteRook : blackRook;
    const int queen = white ? whiteQueen : blackQueen;
    const int royal = white ? whiteRoyal : blackRoyal;
    const BoardCell* b = pos.board;
    // 1. Pawns stand behind the square diagonally.
    for (int d : {white ? -13 : 13, white ? -11 : 11}) {
        if (b[to + d].type == pawn) {
            code = pawn;
            return to + d;
        }
    }
    // 2. The commoner next to it.
    for (int d : commonerSteps) {
        if (b[to + d].type == commoner) {
            code = commoner;
            return to + d;
        }
    }
    // 3. Sliders: the first piece of each ray.
    Square diagonal[4], straight[4];
    for (int i = 0; i < 4; ++i) diagonal[i] = firstOnRay(to, diagonalRays[i]);
    for (int i = 0; i < 4; ++i) straight[i] = firstOnRay(to, straightRays[i]);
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
        if (b[to + d].type == royal) {
            code = royal;
            return to + d;
        }
    }
    return 0;
}

inline void gravity(std::int16_t& entry, int bonus) {
    entry = static_cast<std::int16_t>(entry + bonus - entry * std::abs(bonus) / 16384);
}

inline int capturedCode(Move move) {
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
inline Square firstBeyond(Square from, int step, Square skip) {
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

int strongSquare64(Square square) { return rankOf[square] * 8 + fileOf[square]; }

bool strongGivesCheck(Move move) {
    // Castling and en passant move two pieces: played and tested.
    if (move & (flagCastle | flagEnPassant)) {
        makeMove(move);
        const bool check = squareAttacked(pos.kingSquare[pos.side], pos.side ^ 1);
        unmakeMove();
        return check;
    }
    const int us = pos.side;
    const Square royal = pos.kingSquare[us ^ 1];
    const Square from = moveFrom(move), to = moveTo(move);
    int code = pos.board[from].type;
    if (move & flagPromotion) {
        code = (move & flagPromoQueen)    ? whiteQueen
               : (move & flagPromoRook)   ? whiteRook
               : (move & flagPromoBishop) ? whiteBishop
                                          : whiteCommoner;
        if (us == sideBlack) ++code;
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
                if (slidesAlong(code, straight) && firstBeyond(to, step, from) == royal)
                    return true;
            }
            break;
    }

    // 2. A line from the royal piece through the origin, opened.
    const int step = lineStep(royal, from, straight);
    if (!step) return false;
    const Square beyond = firstBeyond(royal, step, 0);
    if (beyond != from) return false;  // something else stands between
    const Square behind = firstBeyond(from, step, 0);
    bool sameLine = false;
    const int along = lineStep(royal, to, sameLine);
    if (along == step && sameLine == straight && distance[royal][to] < distance[royal][behind])
        return false;  // the piece stays on the line, still in the way
    const BoardCell c = pos.board[behind];
    return c.colour == (us == sideWhite ? colourWhite : colourBlack) &&
           slidesAlong(c.type, straight);
}

bool strongSeeGe(Move move, int threshold) {
    if (move & flagCastle) return threshold <= 0;
    const Square from = moveFrom(move), to = moveTo(move);
    // 1. The capture itself, and the mover standing there to be taken.
    int swap = strongSeeValue[capturedCode(move)] - threshold;
    if (swap < 0) return false;
    swap = strongSeeValue[pos.board[from].type] - swap;
    if (swap <= 0) return true;

    // 2. Take the pieces of the exchange off the board as they capture, so
    // that the sliders behind them come into play; put them back at the end.
    Square spent[40];
    BoardCell saved[40];
    int n = 0;
    auto lift = [&](Square s) {
        spent[n] = s;
        saved[n++] = pos.board[s];
        pos.board[s] = emptyCell;
    };
    lift(from);
    if (move & flagEnPassant) lift(pos.side == sideWhite ? to - 12 : to + 12);
    int side = pos.side;
    int result = 1;
    while (n < 40) {
        side ^= 1;
        int code = 0;
        const Square attacker = leastAttacker(to, side, code);
        if (!attacker) break;
        result ^= 1;
        if (code == whiteRoyal || code == blackRoyal) {
            // The royal piece may take only when nothing takes it back.
            int other = 0;
            if (leastAttacker(to, side ^ 1, other)) result ^= 1;
            break;
        }
        swap = strongSeeValue[code] - swap;
        if (swap < result) break;
        lift(attacker);
    }
    while (n > 0) {
        --n;
        pos.board[spent[n]] = saved[n];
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
            const int attacker = pos.board[moveFrom(move)].type;
            const int victim = capturedCode(move);
            int value = strongSeeValue[victim];
            if (move & flagPromotion)
                value += strongSeeValue[whiteQueen] - strongSeeValue[whitePawn];
            const int learnt =
                victim ? s.captureHistory[attacker][strongSquare64(moveTo(move))][kindOf(victim)]
                       : 0;
            const bool good =
                strongSeeValue[victim] >= strongSeeValue[attacker] || strongSeeGe(move, 0);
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
    const int from = strongSquare64(moveFrom(move)), to = strongSquare64(moveTo(move));
    const int piece = pos.board[moveFrom(move)].type;
    int score = s.mainHistory[pos.side][from][to];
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
    const int side = pos.side;
    auto quietUpdate = [&](Move move, int amount) {
        const int from = strongSquare64(moveFrom(move)), to = strongSquare64(moveTo(move));
        const int piece = pos.board[moveFrom(move)].type;
        gravity(s.mainHistory[side][from][to], amount);
        for (int back : {1, 2, 4}) {
            const StrongFrame& f = frameAt(s, ply - back);
            if (f.move) gravity((*f.contHist)[piece][to], amount);
        }
    };
    auto captureUpdate = [&](Move move, int amount) {
        const int victim = capturedCode(move);
        if (!victim) return;  // a promotion by a step
        const int piece = pos.board[moveFrom(move)].type;
        gravity(s.captureHistory[piece][strongSquare64(moveTo(move))][kindOf(victim)], amount);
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
