// search/skill.cpp: the weaker levels of play.
#include "search/skill.h"

#include <cstdint>

#include "search/state.h"

namespace {

// A random number for the choice of a weaker level (xorshift, seeded once
// from the clock: every game differs).
unsigned skillRandom() {
    static std::uint64_t state = 0;
    if (state == 0) state = static_cast<std::uint64_t>(nowMs()) * 0x9E3779B97F4A7C15ull | 1;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state >> 32);
}

}  // namespace

// From level 10 on the margin stays below a pawn, so no material is left
// hanging; lower levels reach for pieces.
Skill skillOf(int level) {
    const int margin = level >= 10 ? 10 + (19 - level) * 8 : 100 + (9 - level) * 45;
    return {1 + level / 3, level >= 10 ? 4 : 6, margin};
}

int skillChoice(const int* scores, int count, int margin) {
    int weights[maxMultiPv], total = 0;
    if (count > maxMultiPv) count = maxMultiPv;
    for (int k = 0; k < count; ++k) {
        const int below = scores[0] - scores[k];
        weights[k] = below <= margin ? margin - below + 1 : 0;
        total += weights[k];
    }
    if (total <= 0) return 0;
    int pick = static_cast<int>(skillRandom() % static_cast<unsigned>(total));
    for (int k = 0; k < count; ++k) {
        if (pick < weights[k]) return k;
        pick -= weights[k];
    }
    return 0;
}
