// search/skill.h: the weaker levels of play (option Skill Level), the same
// for both styles: a shallower search, more root lines weighed, and a choice
// among the near-best of them.
#pragma once

// Below full skill: how deep the engine looks, how many root lines it
// weighs, and how far below the best (centipawns) a move may score and still
// be played.
struct Skill {
    int depth, lines, margin;
    double nodes;  // no iteration starts past half of these nodes; 0 = no budget
};
Skill skillOf(int level);

// Among count lines whose scores come best first, the index of one within
// margin of the best, at random, the better ones likelier.
int skillChoice(const int* scores, int count, int margin);
