// search/wdl.h: what a score means in games: the chances of a win, a draw
// and a loss for the side to move (UCI_ShowWDL). Each style has its own
// model (its scores mean different things), fitted on its own self-play
// games by scripts/fit-wdl.py; docs/wdl.md says how, and how well it
// predicts games it was not fitted on.
#pragma once

// A win is as likely as not at score a, and a loss at -a; b is the spread
// (centipawns). Both grow or shrink with the pieces on the board:
// a = a0 + a1 * pieces / 16 and b = b0 + b1 * pieces / 16, pieces counting
// the non-pawn men of both sides, royal pieces included (2 .. 16 in the
// opening array).
struct WdlModel {
    double a0, a1, b0, b1;
};

// Per mille, summing to 1000.
struct Wdl {
    int win, draw, loss;
};

// The chances of score (centipawns, side to move's view) with pieces
// non-pawn men on the board.
Wdl wdlOfScore(const WdlModel& model, int score, int pieces);
// The chances of a mate in mateMoves (> 0 the side to move mates).
Wdl wdlOfMate(int mateMoves);
