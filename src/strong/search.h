// strong/search.h: the strong style's search: the iteration driver and the
// principal-variation search of the root.
#pragma once

#include "strong/searcher.h"

// The search of pos for the side to move with the contract of think():
// iterates by depth within limits, reports each iteration, leaves the move in
// bestMove (noMove when there is no legal move).
void strongThink();
// The searcher and the table back to their start-up state, as for a new
// game; tools and tests call it before each search they compare.
void strongResetSearchState();

// One search of the root moves at depth with window (alpha, beta): fills
// each root move's score and line. For the iteration driver.
int strongSearchRoot(StrongSearcher& s, int alpha, int beta, int depth);
