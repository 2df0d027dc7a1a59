// protocol/report.h: what the front ends read back of the search's reports.
#pragma once

#include "board/types.h"

// The move the last reported best line expects in the current position:
// its first move when the position is the line's root, its second after the
// first was played; 0 = none (xboard's "hint").
Move predictedMove();
// The xboard status line of the running search (the answer to ".").
void printStatus();
