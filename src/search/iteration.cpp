// search/iteration.cpp: the stop at a proven mate.
#include "search/iteration.h"

#include "search/limits.h"

bool mateProven(int score, int depth, MateScores m) {
    const bool onClock = limits.infinite == 0 && limits.depth == -1 && limits.nodes < 0;
    if (!onClock || (score < m.bound && score > -m.bound)) return false;
    // With mate 1000, a score of 995 needs depth 5, while -996, mated in 4 plies, needs only 3.
    return depth >= (score > 0 ? m.mate - score : score + m.mate - 1);
}
