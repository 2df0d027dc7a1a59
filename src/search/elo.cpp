// search/elo.cpp: the Elo scale of UCI_Elo.
#include "search/elo.h"

#include <cmath>

#include "search/state.h"
#include "search/style.h"

int limitStrength = 0;
int uciElo = 2000;

namespace {

// The node budget at which the strong search stands at each of these Elos,
// fitted to games at 10 s + 0.1 s (docs/elo-scale.md; README, Playing
// strength by Elo): 2000 where it plays even with Fairy-Max, the others by
// budgets played against each other. The Elo a doubling adds is not the same
// all along (some 190 to 280), so the budget runs between these points on a
// log scale, and past the ends at the slope of the nearest segment.
struct EloNodes {
    int elo;
    double nodes;
};
constexpr EloNodes eloCurve[] = {
    {1400, 355}, {1700, 1060}, {2000, 2340}, {2300, 4900}, {2400, 6500},
};
constexpr int curvePoints = sizeof eloCurve / sizeof eloCurve[0];
static_assert(eloCurve[0].elo <= 1400 && eloCurve[curvePoints - 1].elo >= 2400);

double nodesAt(int elo) {
    int i = 0;
    while (i + 2 < curvePoints && elo > eloCurve[i + 1].elo) ++i;
    const EloNodes &a = eloCurve[i], &b = eloCurve[i + 1];
    const double t = double(elo - a.elo) / (b.elo - a.elo);
    return a.nodes * std::pow(b.nodes / a.nodes, t);
}

// Below it the search also picks among its near-best lines.
constexpr int randomBelow = 1400;
constexpr double marginPerElo = 1.0;  // centipawns of choice per Elo below randomBelow

}  // namespace

Skill eloSkill(int elo) {
    elo = elo < minElo ? minElo : elo > maxElo ? maxElo : elo;
    Skill s{};
    s.depth = 1000;  // no depth cap: the node budget decides
    s.nodes = nodesAt(elo);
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
