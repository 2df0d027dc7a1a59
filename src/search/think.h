// search/think.h: the think driver and iterative deepening.
#pragma once

#include "search/limits.h"

// Sets the start and stop times, searches, and plays bestMove unless the GUI
// interrupted; the front end then announces it. Called by the front ends
// once SearchLimits are filled.
void calc(SearchStart start = SearchStart::go);
// One complete search of the main board for the side to move; result in
// searchState.bestMove.
void think();

// Every search global back to its start-up value (best move, killers, mate
// killers, history, principal variation, counters) and the table cleared, as
// in a freshly started engine. For tools and tests.
void resetSearchState();
