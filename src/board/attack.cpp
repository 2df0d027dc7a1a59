// board/attack.cpp: does a side attack a square? Looks outward from the
// square: pawns, royal-piece jumps and the commoner next door in one test,
// then the eight rays for the sliding pieces.
#include "board/attack.h"

#include "board/tables.h"

namespace {

constexpr int bit(int code) { return 1 << code; }

// Pieces of a side that attack along a ray from any distance, by side
// (1 white, 0 black); bit n stands for code n. The border code 0 and the
// empty code are in neither.
constexpr int straightSliders[2] = {bit(blackRook) | bit(blackQueen),
                                    bit(whiteRook) | bit(whiteQueen)};
constexpr int diagonalSliders[2] = {bit(blackBishop) | bit(blackQueen),
                                    bit(whiteBishop) | bit(whiteQueen)};

// Code of the first piece from c along step (the border code when none).
inline int firstPiece(const BoardCell* c, int step) {
    c += step;
    while (c->type == pieceEmpty) c += step;
    return c->type;
}

}  // namespace

int squareAttacked(const Board& board, Square square, int bySide) {
    // Every test reads cells at fixed offsets from the square; the playing
    // area's two-cell border keeps them inside the board.
    const BoardCell* b = board.pos.board + square;
    const bool white = bySide == sideWhite;
    const int pawn = white ? whitePawn : blackPawn;
    const int commoner = white ? whiteCommoner : blackCommoner;
    const int royal = white ? whiteRoyal : blackRoyal;
    const int* pawnSteps = pawnCaptureSteps[bySide];

    // 1. Pawns, the royal piece (which attacks like a knight) and the
    // commoner, which attacks the first cell of every ray.
    int near = (b[-pawnSteps[0]].type == pawn) | (b[-pawnSteps[1]].type == pawn);
#pragma GCC unroll 8
    for (int d : royalJumps) near |= b[d].type == royal;
#pragma GCC unroll 8
    for (int d : commonerSteps) near |= b[d].type == commoner;
    if (near) return 1;

    // 2. Rays: the first piece on an orthogonal ray attacks when it is a rook
    // or queen, on a diagonal ray when it is a bishop or queen.
    const int straight = straightSliders[bySide], diagonal = diagonalSliders[bySide];
    int far = 0;
#pragma GCC unroll 4
    for (int d : straightRays) far |= straight >> firstPiece(b, d);
#pragma GCC unroll 4
    for (int d : diagonalRays) far |= diagonal >> firstPiece(b, d);
    return far & 1;
}
