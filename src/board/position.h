// board/position.h: a game position (the board record, board/board.h, holds
// one with its undo stack).
#pragma once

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

// Only the two royal pieces are left (the royal piece has no material
// value, every other man has): neither side can ever mate, the draw by
// material of the rules. Any other man can help to mate a royal piece (a
// lone commoner or bishop can).
inline bool onlyRoyalsLeft(const Position& p) { return p.material[0] + p.material[1] == 0; }

// The key of p computed from scratch (FEN reading, and checks).
HashKey computeKey(const Position& p);
