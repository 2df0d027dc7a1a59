// board/attack.cpp: does a side attack a square? Looks outward from the
// square: pawns, royal-piece jumps, then the eight rays with the commoner
// next door first.
#include "board/attack.h"

#include <initializer_list>

#include "board/position.h"

int squareAttacked(Square square, int bySide) {
    const BoardCell* b = pos.board;
    const bool white = bySide == sideWhite;
    const int pawn = white ? whitePawn : blackPawn;
    const int commoner = white ? whiteCommoner : blackCommoner;
    const int bishop = white ? whiteBishop : blackBishop;
    const int rook = white ? whiteRook : blackRook;
    const int queen = white ? whiteQueen : blackQueen;
    const int royal = white ? whiteRoyal : blackRoyal;

    // 1. Pawns.
    if (white) {
        if (b[square - 13].type == pawn || b[square - 11].type == pawn) return 1;
    } else {
        if (b[square + 13].type == pawn || b[square + 11].type == pawn) return 1;
    }

    // 2. The royal piece, which attacks like a knight.
    for (int d : {14, 10, 25, 23, -14, -10, -25, -23})
        if (b[square + d].type == royal) return 1;

    // 3. Rays: orthogonal ones for rook and queen, diagonal ones for bishop
    // and queen; the commoner attacks the first cell of every ray.
    for (int d : {1, -1, 12, -12}) {
        Square s = square + d;
        int t = b[s].type;
        if (t == commoner) return 1;
        while (t != pieceBorder) {
            if (t == rook || t == queen) return 1;
            if (t != pieceEmpty) break;
            s += d;
            t = b[s].type;
        }
    }
    for (int d : {13, -13, 11, -11}) {
        Square s = square + d;
        int t = b[s].type;
        if (t == commoner) return 1;
        while (t != pieceBorder) {
            if (t == bishop || t == queen) return 1;
            if (t != pieceEmpty) break;
            s += d;
            t = b[s].type;
        }
    }
    return 0;
}
