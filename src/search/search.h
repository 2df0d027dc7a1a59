// search/search.h: the think driver and the searches.
#pragma once

// Allots the time, searches, plays bestMove (unless interrupted) and has it
// announced. Called by the front ends once SearchLimits are filled.
void calc();
// One complete search of pos for the side to move; result in bestMove.
void think();
int alphaBeta(int alpha, int beta, int depth, int nullOK);
int quiesce(int alpha, int beta);
