// board/makemove.h: make and unmake, and the history stack (the game record).
#pragma once

#include "board/board.h"

// Plays move on b; nonzero if it leaves the mover's royal piece attacked
// (the move stays made). Changes: b's position, its key, its history stack.
int makeMove(Board& b, Move move);
// Takes back the top move of b's history stack. Requires b.pos.histTop > 0.
void unmakeMove(Board& b);

// The search's null move: the other side to move, no en passant square, the
// key to match; the history stack and the ply stay. Returns the en passant
// square that unmakeNullMove must be given back.
int makeNullMove(Board& b);
void unmakeNullMove(Board& b, int savedEnPas);

// Before a game move or a search: when b's stack is near full, drops the
// oldest records that lie before the last capture or pawn move (those
// positions can never recur), so repetition detection still sees the whole
// game. Only then does it change anything.
void trimHistory(Board& b);
