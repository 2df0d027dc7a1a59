// search/strongtime.h: how long the strong style thinks. A soft limit ends
// the iterations (stretched while the best move is unstable, shortened when
// it is obvious); the hard limit, limits.stopTime, ends the search anywhere.
#pragma once

#include "search/limits.h"

struct StrongTimeLimits {
    double soft;  // ms from the start: no iteration starts after it (scaled)
    double hard;  // ms from the start: the search stops (before allotmentCap)
};

// The limits of a search of side under l: a share of the own clock (its
// increment included) for clocks, the move time for "movetime", unbounded for
// depth, node and infinite searches.
StrongTimeLimits strongTimeLimits(const SearchLimits& l, int side);
