// strong/tt.h: the strong style's layout of the transposition table
// memory that tt.cpp allocates (thash, numelem entries of 24 bytes): buckets
// of three 10-byte entries in 32 bytes, two buckets to a cache line, with
// 16-bit key checks and the search's generation for aging.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int boundUpper = 1;  // the score is at most the stored one
constexpr int boundLower = 2;  // at least
constexpr int boundExact = 3;

struct StrongTTEntry {
    std::uint16_t key;      // low 16 bits of the position key
    std::uint16_t move;     // packed as strongPackMove, 0 = none
    std::int16_t score;     // search score, mate scores from this node
    std::int16_t eval;      // static evaluation, strongNoEval when in check
    std::uint8_t depth;     // plies + strongTTDepthOffset; 0 = empty entry
    std::uint8_t genBound;  // generation << 3 | on a PV << 2 | bound
};
static_assert(sizeof(StrongTTEntry) == 10);

constexpr int strongTTBucketEntries = 3;
struct StrongTTBucket {
    StrongTTEntry entry[strongTTBucketEntries];
    std::uint16_t padding;
};
static_assert(sizeof(StrongTTBucket) == 32);

// Quiescence stores depth 0 and -1; the offset keeps every depth above 0.
constexpr int strongTTDepthOffset = 8;
constexpr int strongNoEval = -32001;

// A move in 16 bits: origin and destination as 0..63 and the promotion kind.
std::uint16_t strongPackMove(Move move);

// Before each search: takes the table over in this layout (cleared when the
// table was cleared, resized or last used by the other style) and advances
// the generation.
void strongTTNewSearch();
// Empties the whole table in this layout.
void strongTTClear();
// The entry of key: found tells whether it holds key's position; if not,
// the entry to replace. Null when the table is too small for one bucket.
StrongTTEntry* strongTTProbe(std::uint64_t key, bool& found);
// Writes a result into entry (from strongTTProbe with the same key).
void strongTTStore(StrongTTEntry* entry, std::uint64_t key, int score, int eval, int bound,
                   int depth, Move move, bool pv);
// Per mille of the table holding entries of this search (sampled).
int strongTTHashfull();
// Starts loading key's bucket.
void strongTTPrefetch(std::uint64_t key);

inline int strongTTBound(const StrongTTEntry& e) { return e.genBound & 3; }
inline bool strongTTPv(const StrongTTEntry& e) { return e.genBound & 4; }
inline int strongTTDepth(const StrongTTEntry& e) { return e.depth - strongTTDepthOffset; }
