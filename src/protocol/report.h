// protocol/report.h: what the front ends read back of the search's reports.
#pragma once

#include "board/types.h"

// 1 = every UCI info line with a score also gives "wdl W D L", per mille
// (search/wdl.h). Option UCI_ShowWDL (protocol/options.cpp).
extern int showWdl;

// The move the last reported best line expects in the current position:
// its first move when the position is the line's root, its second after the
// first was played; 0 = none (xboard's "hint").
Move predictedMove();
// The xboard status line of the running search (the answer to ".").
void printStatus();
// The score of the best line of the last completed iteration (centipawns,
// the side to move's view, as reported); false when it is a mate.
bool lastBestScore(int& score);
