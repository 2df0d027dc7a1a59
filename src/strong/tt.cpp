// strong/tt.cpp: buckets, probing, replacement and aging of the strong
// style's table, shared by the searcher threads.
#include "strong/tt.h"

#include <bit>
#include <cstring>

#include "board/tables.h"
#include "search/tt.h"

namespace {

// The table's buckets (the memory of thash). Written by strongTTClear and
// strongTTNewSearch between searches; read by every searcher thread.
StrongTTBucket* buckets = nullptr;
std::uint64_t bucketCount = 0;
// 0..31, advanced by every search (strongTTNewSearch, before the helpers
// start); read by every searcher thread.
int generation = 0;
// hashClears as the strong style last saw it; -1 before its first search.
int seenClears = -1;

// A bucket's words as entries: three entries, then the check of the 30
// bytes before it.
struct BucketEntries {
    StrongTTEntry entry[strongTTBucketEntries];
    std::uint16_t check;
};
static_assert(sizeof(BucketEntries) == sizeof(StrongTTBucket));
// The check is the top 16 bits of the last word.
static_assert(std::endian::native == std::endian::little);

// A 16-bit mix of the first 30 bytes of words; an empty bucket's is 0, so
// that a cleared table holds valid buckets.
inline std::uint16_t checkOf(const std::uint64_t* w) {
    constexpr std::uint64_t low48 = (std::uint64_t{1} << 48) - 1;
    const std::uint64_t h =
        (w[0] ^ (w[1] * 0x9E3779B97F4A7C15ULL) ^ (w[2] * 0xC2B2AE3D27D4EB4FULL) ^
         ((w[3] & low48) * 0x165667B19E3779F9ULL)) *
        0xD6E8FEB86659FD93ULL;
    return static_cast<std::uint16_t>(h >> 48);
}

// The bucket as it stands; a torn one (words of two different writes) reads
// as empty.
inline BucketEntries load(const StrongTTBucket* b) {
    std::uint64_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = b->word[i].load(std::memory_order_relaxed);
    BucketEntries e{};
    if (checkOf(w) == static_cast<std::uint16_t>(w[3] >> 48)) std::memcpy(&e, w, sizeof e);
    return e;
}

// Writes entries into the bucket with a fresh check.
inline void save(StrongTTBucket* b, BucketEntries e) {
    std::uint64_t w[4];
    e.check = 0;
    std::memcpy(w, &e, sizeof w);
    w[3] |= static_cast<std::uint64_t>(checkOf(w)) << 48;
    for (int i = 0; i < 4; ++i) b->word[i].store(w[i], std::memory_order_relaxed);
}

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
    // No search runs: all zero is an empty bucket with a valid check.
    zeroHashMemory();
    generation = 0;
    seenClears = hashClears;
}

void strongTTNewSearch() {
    if (seenClears != hashClears || buckets != reinterpret_cast<StrongTTBucket*>(thash))
        strongTTClear();
    generation = (generation + 1) & 31;
}

bool strongTTProbe(std::uint64_t key, StrongTTSlot& slot) {
    slot = StrongTTSlot{};
    if (bucketCount == 0) return false;
    slot.bucket = bucketOf(key);
    BucketEntries b = load(slot.bucket);
    const auto key16 = static_cast<std::uint16_t>(key);
    for (int i = 0; i < strongTTBucketEntries; ++i) {
        StrongTTEntry& e = b.entry[i];
        if (e.key == key16 && e.depth != 0) {
            // Found in this search: it ages from now on.
            const auto refreshed = static_cast<std::uint8_t>((generation << 3) | (e.genBound & 7));
            if (refreshed != e.genBound) {
                e.genBound = refreshed;
                save(slot.bucket, b);
            }
            slot.index = i;
            slot.entry = e;
            return true;
        }
    }
    // The entry worth least: shallow and old.
    int replace = 0;
    for (int i = 1; i < strongTTBucketEntries; ++i) {
        const StrongTTEntry &e = b.entry[i], &r = b.entry[replace];
        if (e.depth - 8 * age(e) < r.depth - 8 * age(r)) replace = i;
    }
    slot.index = replace;
    return false;
}

void strongTTStore(const StrongTTSlot& slot, std::uint64_t key, int score, int eval, int bound,
                   int depth, Move move, bool pv) {
    if (!slot.bucket) return;
    BucketEntries b = load(slot.bucket);
    StrongTTEntry& e = b.entry[slot.index];
    const StrongTTEntry before = e;
    const auto key16 = static_cast<std::uint16_t>(key);
    const bool samePosition = e.key == key16 && e.depth != 0;
    // Keep the old move when there is no new one for the same position.
    if (move || !samePosition) e.move = strongPackMove(move);
    // A deeper result of the same position from this search stays unless
    // the new one is exact.
    if (bound == boundExact || !samePosition || age(e) != 0 ||
        depth + strongTTDepthOffset + 4 > e.depth) {
        e.key = key16;
        e.score = static_cast<std::int16_t>(score);
        e.eval = static_cast<std::int16_t>(eval);
        e.depth = static_cast<std::uint8_t>(depth + strongTTDepthOffset);
        e.genBound = static_cast<std::uint8_t>((generation << 3) | (pv ? 4 : 0) | bound);
    }
    if (std::memcmp(&before, &e, sizeof e) != 0) save(slot.bucket, b);
}

void strongTTPrefetch(std::uint64_t key) {
    if (bucketCount) __builtin_prefetch(bucketOf(key));
}

int strongTTHashfull() {
    const std::uint64_t sample = bucketCount < 334 ? bucketCount : 334;
    if (sample == 0) return 0;
    int used = 0;
    for (std::uint64_t i = 0; i < sample; ++i) {
        const BucketEntries b = load(buckets + i);
        for (const StrongTTEntry& e : b.entry)
            used += e.depth != 0 && (e.genBound >> 3) == generation;
    }
    return static_cast<int>(used * 1000 / (sample * strongTTBucketEntries));
}
