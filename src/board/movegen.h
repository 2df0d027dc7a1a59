// board/movegen.h: pseudo-legal move and capture generation into the move stack.
#pragma once

#include "board/board.h"

// Plies a search may reach (per-ply tables of the search have this size).
constexpr int maxPly = 48;
// Move-list slots: generation at any ply above lastListPly reuses the list of
// lastListPly, so game moves played outside a search never grow the stack.
constexpr int lastListPly = maxPly;
// No position has more pseudo-legal moves than 64 queens would: 64 x 27.
constexpr int maxMovesPerList = 1728;
constexpr int moveStackSize = (lastListPly + 1) * maxMovesPerList;

// Lists of successive plies lie one after the other: the list of ply p is
// moveStack[firstIndex[p] .. firstIndex[p + 1] - 1]. Written only by the
// generators (and rescored by the search's move ordering).
extern MoveScore moveStack[moveStackSize];
extern int firstIndex[lastListPly + 2];

// History heuristic, from-square by to-square; read by the generator for the
// scores of quiet moves, cleared and raised by the search.
extern int historyScore[144][144];

// The list slot of the main board's ply.
inline int listPly() {
    int p = mainBoard.pos.ply;
    return p < 0 ? 0 : (p > lastListPly ? lastListPly : p);
}

// All pseudo-legal moves of the main board's side to move, scored, as the
// list of listPly().
void generateMoves();
// Only the captures (and capturing promotions), same order and scores.
void generateCaptures();

// The moves of b as generateMoves / generateCaptures would list them (same
// order and scores; quiet moves score 0 unless scored), written to list
// instead of the move stack, which they leave alone. list has room for
// maxMovesPerList entries; returns the number written. They change only
// b's generator cursor.
int generateMovesTo(Board& b, MoveScore* list, bool scored);
int generateCapturesTo(Board& b, MoveScore* list);
// The captures, then each promotion by a step right after its pawn's captures:
// the moves that change the material (a quiescence search's moves).
int generateNoisyTo(Board& b, MoveScore* list);
