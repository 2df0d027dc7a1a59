// search/elo.cpp: the Elo scale of UCI_Elo.
#include "search/elo.h"

#include <cmath>

#include "search/state.h"
#include "search/style.h"

int limitStrength = 0;
int uciElo = 2000;

namespace {

// Measured against Fairy-Max at 10 s + 0.1 s (README): the node budget at
// which the strong search stands at 2000, and the Elo a doubling of it adds.
constexpr double nodesAt2000 = 3300;
constexpr double eloPerDoubling = 200;
// Below it the search also picks among its near-best lines.
constexpr int randomBelow = 1400;
constexpr double marginPerElo = 1.0;  // centipawns of choice per Elo below randomBelow

}  // namespace

Skill eloSkill(int elo) {
    elo = elo < minElo ? minElo : elo > maxElo ? maxElo : elo;
    Skill s{};
    s.depth = 1000;  // no depth cap: the node budget decides
    s.nodes = nodesAt2000 * std::exp2((elo - 2000) / eloPerDoubling);
    s.lines = 1;
    s.margin = 0;
    if (elo < randomBelow) {
        s.lines = 6;
        s.margin = static_cast<int>((randomBelow - elo) * marginPerElo);
    }
    return s;
}

bool playsWeaker(Skill& skill) {
    if (limitStrength) {
        skill = eloSkill(uciElo);
        return true;
    }
    skill = skillOf(skillLevel);
    return skillLevel < fullSkill;
}

const Style& playingStyle() { return limitStrength ? strongStyle : *styles[searchStyle]; }
