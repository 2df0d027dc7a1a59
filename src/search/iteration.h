// search/iteration.h: what both styles' iterative deepening shares: the
// root lines a depth searches and reports, the stop at a proven mate, the
// line a weaker level plays, and a line as it is reported.
#pragma once

#include "search/frontend.h"
#include "search/skill.h"
#include "search/state.h"

// A style's mate scores: mate at the root is mate (a mate n plies away
// scores mate - n, being mated -(mate - n)); every score beyond bound is a
// mate.
struct MateScores {
    int mate;
    int bound;
};

// The root lines of one depth: MultiPV's, or a weaker level's when it
// weighs more, no more than the moves there are (at least one); the GUI
// sees the first reported of them, MultiPV at most.
struct RootLinePlan {
    int lines;
    int reported;
};
inline RootLinePlan planRootLines(bool weaker, const Skill& skill, int rootMoves) {
    int lines = weaker && skill.lines > multiPv ? skill.lines : multiPv;
    if (lines > rootMoves) lines = rootMoves > 0 ? rootMoves : 1;
    return {lines, multiPv < lines ? multiPv : lines};
}

// A search on the clock (no depth, node or endless limit) that found a mate
// at depth whose distance that depth proves: it can stop.
bool mateProven(int score, int depth, MateScores m);

// The line a weaker level plays among the first count lines, best first,
// scoreAt(k) being line k's score: within the level's margin of the best,
// at random.
template <typename ScoreAt>
int weakerLineChoice(int count, const Skill& skill, ScoreAt scoreAt) {
    int scores[maxMultiPv];
    for (int k = 0; k < count; ++k) scores[k] = scoreAt(k);
    return skillChoice(scores, count, skill.margin);
}

// A root line as it is reported: its score, its mate distance in moves
// when it is a mate, and its first moves (moveAt(i), length of them).
template <typename MoveAt>
void fillRootLine(RootLine& r, int score, int length, MoveAt moveAt, MateScores m) {
    r.score = score;
    r.mate = score >= m.bound || score <= -m.bound;
    // Plies to the mate: mate - score when the side to move mates (odd),
    // score + mate when it is mated (even).
    r.mateMoves = score > 0 ? (m.mate - score + 1) / 2 : -((score + m.mate) / 2);
    r.length = length < maxReportedMoves ? length : maxReportedMoves;
    for (int i = 0; i < r.length; ++i) r.pv[i] = moveAt(i);
}
