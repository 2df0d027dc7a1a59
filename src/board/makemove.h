// board/makemove.h: make and unmake, and the history stack (the game record).
#pragma once

#include "board/position.h"

struct UndoRecord {
    Move move;               // as passed to makeMove
    int en_pas;              // before the move
    HashKey hashkey;         // key of the position the move was played in
    BoardCell capturedCell;  // destination cell before the move
    int castleFlags;
    int capturedIndex;  // piece-list index of the captured piece, 0 = none
    int fifty;
};

// Room for a long game plus a full search path. trimHistory keeps it so.
constexpr int historySize = 1 << 16;
constexpr int historyReserve = 256;

// history[0 .. pos.histTop - 1]: every move since the last FEN reading.
// Written only by makeMove (and trimHistory).
extern UndoRecord history[historySize];

// Plays move; nonzero if it leaves the mover's royal piece attacked (the move
// stays made). Changes: pos, its key, the history stack.
int makeMove(Move move);
// Takes back the top move of the history stack. Requires pos.histTop > 0.
void unmakeMove();

// The search's null move: the other side to move, no en passant square, the
// key to match; the history stack and pos.ply stay. Returns the en passant
// square that unmakeNullMove must be given back.
int makeNullMove();
void unmakeNullMove(int savedEnPas);

// Before a game move or a search: when the stack is near full, drops the
// oldest records that lie before the last capture or pawn move (those
// positions can never recur), so repetition detection still sees the whole
// game. Only then does it change anything.
void trimHistory();
