// strong/tt.h: the strong style's layout of the transposition table
// memory that tt.cpp allocates (thash, numelem entries of 24 bytes): buckets
// of three 10-byte entries in 32 bytes, two buckets to a cache line, with
// 16-bit key checks and the search's generation for aging.
//
// The searcher threads share the table without locks. A bucket is four
// 64-bit words read and written with relaxed atomic loads and stores; its
// last 16 bits hold a check of the other 30 bytes. A probe copies the bucket
// out and verifies the check, so that a bucket torn by two threads writing
// it at once reads as empty; a store writes the whole bucket back with a new
// check. Hash moves are only ever matched against generated moves, so even
// a wrong entry cannot make the search play an illegal move.
#pragma once

#include <atomic>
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
// A bucket as the table holds it: shared between the threads, touched only
// through relaxed atomic loads and stores of whole words (plain moves on
// x86-64).
struct alignas(32) StrongTTBucket {
    std::atomic<std::uint64_t> word[4];
};
static_assert(sizeof(StrongTTBucket) == 32);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Quiescence stores depth 0 and -1; the offset keeps every depth above 0.
constexpr int strongTTDepthOffset = 8;
constexpr int strongNoEval = -32001;

// Where a probe looked and what it found there. The entry is a copy: other
// threads may write the bucket meanwhile, and a store reads it again.
struct StrongTTSlot {
    StrongTTBucket* bucket;  // null: no table, or no probe (a store then does nothing)
    int index;               // the entry holding the key, else the one to replace
    StrongTTEntry entry;     // that entry as the probe read it (all zero when not found)
};

// A move in 16 bits: origin and destination as 0..63 and the promotion kind.
std::uint16_t strongPackMove(Move move);

// Before each search, by the main thread while no helper runs: takes the
// table over in this layout (cleared when the table was cleared, resized or
// last used by the other style) and advances the generation.
void strongTTNewSearch();
// Empties the whole table in this layout. Not during a search.
void strongTTClear();
// Looks key up: true when its position is in the table (slot.entry then
// holds its entry); else slot names the entry to replace. Safe from any
// searcher thread.
bool strongTTProbe(std::uint64_t key, StrongTTSlot& slot);
// Writes a result into the entry of slot (from strongTTProbe with the same
// key), by the replacement rule applied to the bucket as it is now. Safe
// from any searcher thread.
void strongTTStore(const StrongTTSlot& slot, std::uint64_t key, int score, int eval, int bound,
                   int depth, Move move, bool pv);
// Per mille of the table holding entries of this search (sampled).
int strongTTHashfull();
// Starts loading key's bucket.
void strongTTPrefetch(std::uint64_t key);

inline int strongTTBound(const StrongTTEntry& e) { return e.genBound & 3; }
inline bool strongTTPv(const StrongTTEntry& e) { return e.genBound & 4; }
inline int strongTTDepth(const StrongTTEntry& e) { return e.depth - strongTTDepthOffset; }
