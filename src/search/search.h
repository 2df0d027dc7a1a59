// search/search.h: the think driver and the searches.
#pragma once

// Allots the time, searches, plays bestMove (unless interrupted) and has it
// announced. Called by the front ends once SearchLimits are filled.
void calc();
// One complete search of pos for the side to move; result in bestMove.
void think();
int alphaBeta(int alpha, int beta, int depth, int nullOK);
int quiesce(int alpha, int beta);

// Forgets the evaluations remembered by the search (think calls it: the
// evaluation weights may have changed since the last search).

// Every search global back to its start-up value (best move, killers, mate
// killers, history, principal variation, counters) and the table cleared, as
// in a freshly started engine. For tools and tests.
void resetSearchState();
