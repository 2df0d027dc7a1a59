// board/position.h: a game position (the board record, board/board.h, holds
// one with its undo stack).
#pragma once

#include "board/tables.h"
#include "board/types.h"

// Piece-list capacity: one entry per square, entry 0 is a scratch slot.
constexpr int maxPieces = 64;

struct Position {
    int pieceList[maxPieces + 1];  // square of piece i, 0 once captured; [0] scratch
    int pieceIndex[144];           // square -> piece-list index, 0 when empty
    int pieceCount;                // list entries, fixed between FEN readings
    int majors;                    // non-pawn pieces of both colours, royal pieces included
    int castleFlags;               // 8 K, 4 Q, 2 k, 1 q
    int fifty;                     // plies since the last capture or pawn move
    int side;                      // 1 white, 0 black
    int en_pas;                    // square passed over by the last double step, 0 = none
    int ply;                       // distance from the search root; grows with game moves
    int material[2];               // [1] white, [0] black: pawn 90, minor 325, rook 500, queen 900
    HashKey hashkey;               // Zobrist key of the position
    BoardCell board[144];
    int kingSquare[2];  // [1] white royal piece, [0] black
    int histTop;        // undo records in use
};

// True when neither side can ever mate: only the two royal pieces are left.
// Any other piece can help to mate a royal piece (a lone commoner or bishop
// can), so no other material is a draw. The one rule of the draw by
// material: the game-end detection and the strong search read it.
inline bool onlyRoyalPieces(const Position& p) {
    // The royal pieces weigh nothing in material, every other piece more.
    static_assert(materialScale[whiteRoyal] == 0 && materialScale[blackRoyal] == 0);
    return p.material[0] == 0 && p.material[1] == 0;
}

// The key of p computed from scratch (FEN reading, and checks).
HashKey computeKey(const Position& p);
