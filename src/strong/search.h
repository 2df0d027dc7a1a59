// strong/search.h: the strong style's search: the iteration driver and the
// principal-variation search of the root.
#pragma once

#include "strong/searcher.h"

// The search of the main board for the side to move with the contract of
// think(): on the searcher's own copy of the board, iterates by depth within
// limits, reports each iteration, leaves the move in searchState.bestMove
// (noMove when there is no legal move).
void strongThink();
// The searcher and the table back to their start-up state, as for a new
// game; tools and tests call it before each search they compare.
void strongResetSearchState();
// Nodes of the running strong search, or of the last one.
long long strongSearchedNodes();

// One search of the root moves at depth with window (alpha, beta): fills
// each root move's score and line. For the iteration driver.
int strongSearchRoot(StrongSearcher& s, int alpha, int beta, int depth);
