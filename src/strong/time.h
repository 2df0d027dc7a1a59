// strong/time.h: how long the strong style thinks. A soft limit ends
// the iterations (stretched while the best move is unstable, shortened when
// it is obvious); the hard limit, limits.stopTime, ends the search anywhere. The time owner
// (setSearchTimes) asks for them once at the start and once at "ponderhit".
#pragma once

#include "search/limits.h"
#include "search/style.h"

// The limits of a search of side under l: a share of the own clock (its
// increment included) for clocks, the move time for "movetime", unbounded for
// depth, node and infinite searches.
StyleTimes strongTimeLimits(const SearchLimits& l, int side);
