// classic/state.h: what the classic search keeps while it runs, shared by
// its driver (think.cpp), its nodes (search.cpp) and its move ordering.
#pragma once

#include "board/movegen.h"

// Node counters of this search, full-width and quiescence; zeroed by the
// classic driver (and resetSearchState), counted only by alphaBeta and
// quiesce.
extern int nodes;
extern int qnodes;
// Deepest ply this search reached. Zeroed by the driver, raised by the
// searches.
extern int selDepth;
// This node lies on the previous iteration's line. Set by the driver before
// each root search; cleared by orderMoves when the line leaves the list.
extern int followPv;
// Whether the side to move at each ply is in check. Written by alphaBeta.
extern int inCheck[maxPly];
// Triangular principal-variation table: the line from each ply. Written by
// alphaBeta (and the driver, which puts the best MultiPV line back).
extern MoveScore pv[maxPly][maxPly];
extern int pvLength[maxPly];

// Nodes of this search, full-width and quiescence together (the counters
// wrap in very long analyses, so they are added as unsigned).
inline long long classicNodes() {
    return static_cast<long long>(static_cast<unsigned>(nodes)) +
           static_cast<long long>(static_cast<unsigned>(qnodes));
}
