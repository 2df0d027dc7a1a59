// strong/tt.cpp: buckets, probing, replacement and aging of the strong
// style's table.
#include "strong/tt.h"

#include <cstring>

#include "board/tables.h"
#include "search/tt.h"

namespace {

StrongTTBucket* buckets = nullptr;
std::uint64_t bucketCount = 0;
int generation = 0;  // 0..31, advanced by every search
// hashClears as the strong style last saw it; -1 before its first search.
int seenClears = -1;

inline StrongTTBucket* bucketOf(std::uint64_t key) {
    const auto index =
        static_cast<std::uint64_t>((static_cast<unsigned __int128>(key) * bucketCount) >> 64);
    return buckets + index;
}

// Generations since the entry was written or found.
inline int age(const StrongTTEntry& e) { return (32 + generation - (e.genBound >> 3)) & 31; }

inline int promotionCode(Move move) {
    if (!(move & flagPromotion)) return 0;
    return (move & flagPromoQueen)    ? 1
           : (move & flagPromoRook)   ? 2
           : (move & flagPromoBishop) ? 3
                                      : 4;
}

}  // namespace

std::uint16_t strongPackMove(Move move) {
    if (move == 0) return 0;
    const Square from = moveFrom(move), to = moveTo(move);
    const int f = square64[from], t = square64[to];
    return static_cast<std::uint16_t>(f | (t << 6) | (promotionCode(move) << 12));
}

void strongTTClear() {
    buckets = reinterpret_cast<StrongTTBucket*>(thash);
    const std::uint64_t bytes = static_cast<std::uint64_t>(numelem) * sizeof(HashEntry);
    bucketCount = thash ? bytes / sizeof(StrongTTBucket) : 0;
    if (bucketCount)
        std::memset(static_cast<void*>(buckets), 0, bucketCount * sizeof(StrongTTBucket));
    generation = 0;
    seenClears = hashClears;
}

void strongTTNewSearch() {
    if (seenClears != hashClears || buckets != reinterpret_cast<StrongTTBucket*>(thash))
        strongTTClear();
    generation = (generation + 1) & 31;
}

StrongTTEntry* strongTTProbe(std::uint64_t key, bool& found) {
    found = false;
    if (bucketCount == 0) return nullptr;
    StrongTTBucket* b = bucketOf(key);
    const auto key16 = static_cast<std::uint16_t>(key);
    for (StrongTTEntry& e : b->entry) {
        if (e.key == key16 && e.depth != 0) {
            e.genBound = static_cast<std::uint8_t>((generation << 3) | (e.genBound & 7));
            found = true;
            return &e;
        }
    }
    // The entry worth least: shallow and old.
    StrongTTEntry* replace = &b->entry[0];
    for (StrongTTEntry& e : b->entry) {
        if (e.depth - 8 * age(e) < replace->depth - 8 * age(*replace)) replace = &e;
    }
    return replace;
}

void strongTTStore(StrongTTEntry* e, std::uint64_t key, int score, int eval, int bound, int depth,
                   Move move, bool pv) {
    if (!e) return;
    const auto key16 = static_cast<std::uint16_t>(key);
    const bool samePosition = e->key == key16 && e->depth != 0;
    // Keep the old move when there is no new one for the same position.
    if (move || !samePosition) e->move = strongPackMove(move);
    // A deeper result of the same position from this search stays unless
    // the new one is exact.
    if (bound == boundExact || !samePosition || age(*e) != 0 ||
        depth + strongTTDepthOffset + 4 > e->depth) {
        e->key = key16;
        e->score = static_cast<std::int16_t>(score);
        e->eval = static_cast<std::int16_t>(eval);
        e->depth = static_cast<std::uint8_t>(depth + strongTTDepthOffset);
        e->genBound = static_cast<std::uint8_t>((generation << 3) | (pv ? 4 : 0) | bound);
    }
}

void strongTTPrefetch(std::uint64_t key) {
    if (bucketCount) __builtin_prefetch(bucketOf(key));
}

int strongTTHashfull() {
    const std::uint64_t sample = bucketCount < 334 ? bucketCount : 334;
    if (sample == 0) return 0;
    int used = 0;
    for (std::uint64_t b = 0; b < sample; ++b)
        for (const StrongTTEntry& e : buckets[b].entry)
            used += e.depth != 0 && (e.genBound >> 3) == generation;
    return static_cast<int>(used * 1000 / (sample * strongTTBucketEntries));
}
