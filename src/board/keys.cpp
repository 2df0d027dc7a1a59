// board/keys.cpp: the key numbers, drawn at compile time from splitmix64
// (state 0), one output per entry: pieceKeys by code then square, castleKeys,
// epKeys, sideKeys. Fixed keys make every search reproducible.
#include "board/keys.h"

#include <cstdint>

namespace {

// Fills the four key tables at compile time from one run of 2034 numbers, cut in a fixed order:
// pieces from 0, castling from 1872, en passant from 1888, side from 2032. A number depends on its
// place in the run alone, so a section added or resized in front shifts the keys after it.
constexpr int keyCount = 13 * 144 + 16 + 144 + 2;

constexpr std::array<HashKey, keyCount> drawKeys() {
    std::array<HashKey, keyCount> out{};
    std::uint64_t state = 0;
    for (auto& k : out) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        k = HashKey{static_cast<std::uint32_t>(z), static_cast<std::uint32_t>(z >> 32)};
    }
    return out;
}

constexpr auto allKeys = drawKeys();
// The first three draws are pinned, so a slip in the mixing or in the order of the two 32-bit
// halves stops the build.
static_assert(keyValue(allKeys[0]) == 0xE220A8397B1DCDAFull);
static_assert(keyValue(allKeys[1]) == 0x6E789E6AA1B965F4ull);
static_assert(keyValue(allKeys[2]) == 0x06C45D188009454Full);

constexpr int castleFirst = 13 * 144;
constexpr int epFirst = castleFirst + 16;
constexpr int sideFirst = epFirst + 144;

template <int N>
constexpr std::array<HashKey, N> slice(int first) {
    std::array<HashKey, N> t{};
    for (int i = 0; i < N; ++i) t[i] = allKeys[first + i];
    return t;
}

constexpr std::array<std::array<HashKey, 144>, 13> pieceRows() {
    std::array<std::array<HashKey, 144>, 13> t{};
    for (int c = 0; c < 13; ++c)
        for (int s = 0; s < 144; ++s) t[c][s] = allKeys[c * 144 + s];
    return t;
}

}  // namespace

// The extern declarations in keys.h give these tables external linkage; constexpr alone would keep
// them private to this file.
constexpr std::array<std::array<HashKey, 144>, 13> pieceKeys = pieceRows();
constexpr std::array<HashKey, 16> castleKeys = slice<16>(castleFirst);
constexpr std::array<HashKey, 144> epKeys = slice<144>(epFirst);
constexpr std::array<HashKey, 2> sideKeys = slice<2>(sideFirst);
