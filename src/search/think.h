// search/think.h: the think driver shared by the styles.
#pragma once

#include "search/limits.h"

// Sets the start and stop times, searches, and plays bestMove unless the GUI
// interrupted; the front end then announces it. Called by the front ends
// once SearchLimits are filled.
void calc(SearchStart start = SearchStart::go);
// One complete search of the main board for the side to move; result in
// searchState.bestMove.
void think();

// Whether move is legal on the main board (made and taken back).
bool isLegal(Move move);

// The first legal move in generation order, or noMove when there is none:
// what a search that may run no iteration (a depth below 1) plays, in every
// style.
MoveScore firstLegalMove();
