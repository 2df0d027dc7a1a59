// board/board.h: the board as a value: a position, its undo stack and the
// generator's cursor in one record. The routines of board/ (make and unmake,
// the null move, generation, attack tests) take the board they work on; the
// game is the main board, and a searcher that needs a position of its own
// owns a board of its own.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"

// One piece a move changes: it leaves from and lands on to. A piece taken
// off (a capture, the pawn a promotion replaces) has to 0; a piece put on
// (the promoted piece) has from 0.
struct PieceChange {
    std::uint8_t code;   // PieceCode of the piece
    std::uint8_t from;   // mailbox square it leaves, 0 = none
    std::uint8_t to;     // mailbox square it lands on, 0 = none
    std::uint8_t spare;  // 0: an entry is one 32-bit word, written in one store
};

// Everything a move changes on the board, as makeMove played it: the mover
// (or, for a promotion, the pawn off and the new piece on), the captured
// piece (on the destination, or en passant's victim behind it), the
// castling rook. At most three entries (a promotion that captures).
struct MoveChanges {
    PieceChange entry[3];  // [0 .. count - 1]; the mover's (or its pawn's) first
    std::int32_t count;
};

struct UndoRecord {
    Move move;               // as passed to makeMove
    int en_pas;              // before the move
    HashKey hashkey;         // key of the position the move was played in
    BoardCell capturedCell;  // destination cell before the move
    int castleFlags;
    int capturedIndex;  // piece-list index of the captured piece, 0 = none
    int fifty;
    MoveChanges changes;  // what the move changed (the accumulators and the pawn key read it)
};

// Room for a long game plus a full search path. trimHistory keeps it so.
constexpr int historySize = 1 << 16;
constexpr int historyReserve = 256;

// Where a generator call writes its next move, and how it scores quiet
// moves; set at the start of each generator call, read by no one after it.
struct GenCursor {
    MoveScore* out;                                           // the next free list slot
    const std::array<std::array<int, 144>, 14>* quietTables;  // square tables by piece code
    bool scoreQuiets;                                         // quiet moves scored (else 0)
};

struct Board {
    Position pos;
    // history[0 .. pos.histTop - 1]: every move since the position was set
    // (the last FEN reading, or the copy a searcher made). Written only by
    // makeMove (and trimHistory).
    UndoRecord history[historySize];
    GenCursor gen;
};

// The game: what the front ends show and change, and what the classic search
// searches. Written only by readFen, makeMove, unmakeMove, trimHistory, the
// classic search (its null move, and the ply it counts from 0 at its root),
// perft (the ply while it walks) and the generators (their cursor).
extern Board mainBoard;

// Sets b to source's position with the last records undo records of
// source's history (all it has when fewer): a board of its own for a
// search, which reads back no farther than the last capture or pawn move.
void copyBoard(Board& b, const Board& source, int records);

// Consistency of a board's position: cells, piece list and index, royal
// squares, and the key recomputed from scratch. For asserts and tests.
bool positionIsValid(const Board& b);
