// search/tt.h: the transposition table.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/movegen.h"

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
// Sizes are computed in 64 bits. A size that cannot be had (no memory, more
// than half the machine's physical memory, fewer than one entry) writes
// "\nerror assigning thash" and keeps the table in place when there is one
// (call it without freeHash to keep the old table on failure); with none it
// falls back to the largest size, halving, that can be had. thash is never
// left null. True when the table has the size asked for. With report false
// nothing is written (tarn-tool's table).
bool initHash(bool report = true);
// The size of the table in place, MB rounded.
std::int64_t hashMegabytes();
// Most bytes a table may take; 0 = the machine's physical memory. (The
// protocol fuzzer lowers it, so that its inputs stay fast.)
extern std::int64_t tableByteLimit;

// Empties every slot, at once whatever the size (search/system.h,
// zeroTableMemory).
void clearHash();
// The table's memory zeroed, as clearHash does, without counting a clear
// (for a search that lays its own entries out in it).
void zeroHashMemory();
// clearHash calls so far (a new game, a new size), so that a search keeping
// its own layout in the memory knows when to clear it in that layout.
extern int hashClears;
// Releases thash and clears the pointer.
void freeHash();
// Per mille of the first thousand slots that hold an entry.
int hashFullPermille();

// 2^128 / numelem rounded up, set by initHash with numelem: turns the
// remainder below into multiplications (exact for every 64-bit key).
extern unsigned __int128 slotMultiplier;

// key mod numelem.
inline std::uint64_t slotIndex(std::uint64_t key) {
    const unsigned __int128 fraction = slotMultiplier * key;
    const auto count = static_cast<std::uint64_t>(numelem);
    const unsigned __int128 low = (fraction & ~std::uint64_t{0}) * count;
    const unsigned __int128 high = (fraction >> 64) * count;
    return static_cast<std::uint64_t>(((low >> 64) + high) >> 64);
}

// The slot of the current position.
inline HashEntry& hashSlot() { return thash[slotIndex(keyValue(mainBoard.pos.hashkey))]; }

// Scores this close to 10000 are mates (ply - 10000 for the side mated at
// ply, counted from the root).
constexpr int hashMateBound = 10000 - maxPly;

// The table keeps a mate as its distance from the node that stores it, and
// gives it back as the distance from the root of the node that finds it: the
// same position reached at another ply (after a take-back, by another path)
// is then the same number of moves from its mate.
inline int scoreToHash(int score, int ply) {
    return score >= hashMateBound ? score + ply : score <= -hashMateBound ? score - ply : score;
}
inline int scoreFromHash(int score, int ply) {
    return score >= hashMateBound ? score - ply : score <= -hashMateBound ? score + ply : score;
}

// Depth-preferred, ageless: the slot of the current position takes the entry
// when depth (whole plies) is at least the depth it holds, whatever position
// that is. score is counted from the root (pos.ply plies above).
inline void hashStore(int depth, int score, int nullOK, Move move, int flag) {
    HashEntry& e = hashSlot();
    if (depth < e.depth) return;
    e.keyFirst = mainBoard.pos.hashkey.first;
    e.keySecond = mainBoard.pos.hashkey.second;
    e.depth = static_cast<std::int16_t>(depth);
    e.score = static_cast<std::int16_t>(scoreToHash(score, mainBoard.pos.ply));
    e.nullOK = static_cast<std::int16_t>(nullOK ? 1 : 0);
    e.flag = static_cast<std::int16_t>(flag);
    e.move = move;
}

// What a probe found for the current position at a node of depth (1/64 ply).
struct HashProbe {
    Move move;   // hash move on a key match, else 0
    int usable;  // the entry is deep enough: flag, score and nullOK apply
    int flag;
    int score;   // counted from the root
    int nullOK;  // stored null permission
};

inline HashProbe hashProbe(int depth) {
    const HashEntry& e = hashSlot();
    HashProbe r{0, 0, 0, 0, 0};
    if (e.keyFirst != mainBoard.pos.hashkey.first || e.keySecond != mainBoard.pos.hashkey.second)
        return r;
    r.move = e.move;
    if (e.depth >= depth / 64) {
        r.usable = 1;
        r.flag = e.flag;
        r.score = scoreFromHash(e.score, mainBoard.pos.ply);
        r.nullOK = e.nullOK;
    }
    return r;
}
