// search/elo.h: play at a set Elo (options UCI_LimitStrength and UCI_Elo).
// The scale is Tarn's own, anchored so that Fairy-Max 5.0b at 10 s + 0.1 s
// stands at 2000, and set by games (README, Playing strength by Elo).
#pragma once

#include "search/skill.h"

constexpr int minElo = 1000;
constexpr int maxElo = 2600;

// 1 = play at uciElo; takes precedence over Skill Level. Option
// UCI_LimitStrength (setLimitStrength in protocol/options.cpp).
extern int limitStrength;
// minElo .. maxElo. Option UCI_Elo.
extern int uciElo;

// How the strong style's search is held to elo: a node budget (no iteration
// starts past half of it), more root lines weighed and a margin for a choice
// among them, at random, at the lower end.
Skill eloSkill(int elo);

// How the search that plays is held back: by UCI_Elo when UCI_LimitStrength
// is on (it takes precedence), else by Skill Level. False at full strength.
bool playsWeaker(Skill& skill);
