// tables/moves.h: the moves of a table position (no castling): the royal
// knight jumps, the commoner steps like a chess king, the pawns push, step
// twice from their start and promote to queen, rook, bishop or commoner,
// the others slide. A generator of its own, cross-checked against board/ in
// the tests. En passant is the caller's: after a double step the table
// position holds no en passant square (see tableEnPassantCaptures).
#pragma once

#include <cstdint>

#include "tables/index.h"

// Whether a man of side bySide attacks square on p.
bool tableAttacked(const TablePos& p, int square, int bySide);
// Whether p can arise in a game: men on distinct squares and the side not
// to move's royal knight not attacked.
bool tablePositionLegal(const TablePos& p);
// Whether the side to move's royal knight is attacked.
bool tableInCheck(const TablePos& p);

// A move of slot from to square to; captured = the slot taken, -1 = none;
// promotion = the kind made, -1 = none.
struct TableMove {
    int from;
    int to;
    int captured;
    int promotion = -1;
    bool doubleStep = false;
};
constexpr int tableMaxMoves = 128;

// The pseudo-legal moves of the side to move (a capture of the royal
// knight never appears: the positions generated are legal). Returns the count.
int tableMoves(const TablePos& p, TableMove* out);
// The legal moves of the side to move: tableMoves filtered by
// tableMoveLegal (the same moves in the same order). Returns the count.
int tableLegalMoves(const TablePos& p, TableMove* out);
// The position after m, side to move changed; a captured man stays in its
// slot on square -1 (off the board: attacks and moves pass it by) until the
// caller drops it with tableWithout, and a promoted man keeps its slot until
// tableNormalized sorts the men again.
TablePos tableAfter(const TablePos& p, const TableMove& m);
// Whether m, a move of p's side to move, leaves its royal knight safe.
bool tableMoveLegal(const TablePos& p, const TableMove& m);
// p with captured men dropped and the others in slot order (white's first,
// each side's in kind order): a position of its balance's table.
TablePos tableNormalized(const TablePos& p);
// The en passant captures open in p (the side to move's, just after the
// other side's pawn in slot stepped twice), legal ones only, as moves of p
// (their captured slot the pawn that stepped). Returns the count.
int tableEnPassantCaptures(const TablePos& p, int pawnSlot, TableMove* out);
// Whether a move of slot s is a quiet move that a walk back can undo (a
// pawn's moves cannot be).
inline bool tableSlotWalksBack(const TablePos& p, int s) { return p.kind[s] != tkPawn; }
// p without slot s (later slots move down one).
TablePos tableWithout(const TablePos& p, int s);
// The squares to which slot s of the side not to move could have come from
// (a move back to an empty square: its reverse is a quiet move). Returns the
// count of squares written to out (room for 27).
int tableUnmoveSquares(const TablePos& p, int s, int* out);
// The squares of tableUnmoveSquares(p, s) from which slot s's move leads
// to p from a legal position (the side to move in p not in check before
// it), in the same order. Returns the count.
int tableLegalUnmoveSquares(const TablePos& p, int s, int* out);
// p with the colours swapped and the board mirrored rank-wise, the men
// re-slotted into flipped's order (white's first, each side in kind order).
TablePos tableFlipColours(const TablePos& p);
