// classic/search.h: the classic style's alpha-beta and quiescence searches.
#pragma once

// Score of the main board for the side to move within [alpha, beta] (fail-hard), at
// depth in 1/64 ply; nullOK allows the null move.
int alphaBeta(int alpha, int beta, int depth, int nullOK);
// Captures only, standing pat on the evaluation.
int quiesce(int alpha, int beta);
