// search/tt.h: the transposition table.
#pragma once

#include <cstdint>

constexpr std::int16_t HASH_LOWER = 1;
constexpr std::int16_t HASH_UPPER = 2;
constexpr std::int16_t HASH_EXACT = 3;

struct HashEntry {
    std::uint32_t keyFirst;
    std::uint32_t keySecond;
    std::int16_t depth;   // whole plies
    std::int16_t score;   // centipawns, side to move's view
    std::int16_t flag;    // 0 none, HASH_LOWER, HASH_UPPER, HASH_EXACT
    std::int16_t nullOK;  // null move allowed at the storing node
    std::uint32_t move;   // best or cut-off move, 0 = none
    std::uint32_t reserved;
};
static_assert(sizeof(HashEntry) == 24);

// Before initHash: the wanted size in MB. After: the number of entries.
extern int numelem;
extern HashEntry* thash;

// Turns numelem MB into entries, allocates, reports the size, clears.
void initHash();
void clearHash();
// Releases thash and clears the pointer.
void freeHash();
