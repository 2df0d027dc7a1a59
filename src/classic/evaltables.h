// classic/evaltables.h: the evaluation's square and rank tables.
// Square tables are written from White's view with rank 8 on top and held as
// 144-cell mailbox tables; a black piece on s reads entry flipSquare[s].
#pragma once

#include <array>

#include "board/tables.h"

namespace evaltables {

// clang-format off
constexpr std::array<int, 64> commonerMg64 = {
    -120, -20, -16,  -4,  -4, -16, -20, -120,  // rank 8
     -12,  -4,   0,  12,  12,   0,  -4,  -12,  // rank 7
      -4,   4,   8,  20,  20,   8,   4,   -4,  // rank 6
      -8,   0,   4,  16,  16,   4,   0,   -8,  // rank 5
      -8,   0,   4,  16,  16,   4,   0,   -8,  // rank 4
     -12,  -4,   0,  12,  12,   0,  -4,  -12,  // rank 3
     -20, -12,  -8,   4,   4,  -8, -12,  -20,  // rank 2
     -47, -39, -35, -23, -23, -35, -39,  -47,  // rank 1
};

constexpr std::array<int, 64> commonerEg64 = {
    -24, -21, -12,  -3,  -3, -12, -21, -24,  // rank 8
    -21, -18,  -9,   0,   0,  -9, -18, -21,  // rank 7
    -12,  -9,   0,   9,   9,   0,  -9, -12,  // rank 6
     -9,  -6,   3,  12,  12,   3,  -6,  -9,  // rank 5
     -9,  -6,   3,  12,  12,   3,  -6,  -9,  // rank 4
    -12,  -9,   0,   9,   9,   0,  -9, -12,  // rank 3
    -21, -18,  -9,   0,   0,  -9, -18, -21,  // rank 2
    -27, -24, -15,  -6,  -6, -15, -24, -27,  // rank 1
};

// Bonus of a commoner that has reached an advanced square; 0 where none.
constexpr std::array<int, 64> commonerOutpost64 = {
     0,  0,  0,  0,  0,  0,  0,  0,  // rank 8
     0,  0,  7, 10, 10,  7,  0,  0,  // rank 7
     0,  7, 15, 20, 20, 15,  7,  0,  // rank 6
     0,  5, 10, 15, 15, 10,  5,  0,  // rank 5
     0,  0,  0,  0,  0,  0,  0,  0,  // rank 4
     0,  0,  0,  0,  0,  0,  0,  0,  // rank 3
     0,  0,  0,  0,  0,  0,  0,  0,  // rank 2
     0,  0,  0,  0,  0,  0,  0,  0,  // rank 1
};

constexpr std::array<int, 64> bishopMg64 = {
     -6,  -3,   0,   3,   3,   0,  -3,  -6,  // rank 8
     -3,   0,   3,   6,   6,   3,   0,  -3,  // rank 7
     -3,   0,   3,   6,   6,   3,   0,  -3,  // rank 6
      0,   3,   6,   9,   9,   6,   3,   0,  // rank 5
      0,   3,   6,   9,   9,   6,   3,   0,  // rank 4
     -3,   0,   3,   6,   6,   3,   0,  -3,  // rank 3
     -9,   3,  -3,   0,   0,  -3,   3,  -9,  // rank 2
    -27, -24, -21, -18, -18, -21, -24, -27,  // rank 1
};

constexpr std::array<int, 64> bishopEg64 = {
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 8
    -2,  0,  2,  4,  4,  2,  0, -2,  // rank 7
    -2,  0,  2,  4,  4,  2,  0, -2,  // rank 6
     0,  2,  4,  6,  6,  4,  2,  0,  // rank 5
     0,  2,  4,  6,  6,  4,  2,  0,  // rank 4
    -2,  0,  2,  4,  4,  2,  0, -2,  // rank 3
    -2,  0,  2,  4,  4,  2,  0, -2,  // rank 2
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 1
};

constexpr std::array<int, 64> rookMg64 = {
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 8
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 7
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 6
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 5
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 4
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 3
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 2
    -4, -2,  0,  2,  2,  0, -2, -4,  // rank 1
};

constexpr std::array<int, 64> royalMg64 = {
    -76, -72, -84, -88, -88, -84, -72, -76,  // rank 8
    -76, -72, -84, -88, -88, -84, -72, -76,  // rank 7
    -76, -72, -84, -88, -88, -84, -72, -76,  // rank 6
    -56, -52, -64, -68, -68, -64, -52, -56,  // rank 5
    -36, -32, -44, -48, -48, -44, -32, -36,  // rank 4
    -16, -12, -24, -28, -28, -24, -12, -16,  // rank 3
      4,   8,  -4,  -8,  -8,  -4,   8,   4,  // rank 2
     24,  28,  16,  12,  12,  16,  28,  24,  // rank 1
};

constexpr std::array<int, 64> royalEg64 = {
    -32, -24, -12,   0,   0, -12, -24, -32,  // rank 8
    -24, -16,  -4,   8,   8,  -4, -16, -24,  // rank 7
    -12,  -4,   8,  20,  20,   8,  -4, -12,  // rank 6
      0,   8,  20,  32,  32,  20,   8,   0,  // rank 5
      0,   8,  20,  32,  32,  20,   8,   0,  // rank 4
    -12,  -4,   8,  20,  20,   8,  -4, -12,  // rank 3
    -24, -16,  -4,   8,   8,  -4, -16, -24,  // rank 2
    -32, -24, -12,   0,   0, -12, -24, -32,  // rank 1
};

// Pawns have an opening table only.
constexpr std::array<int, 64> pawnMg64 = {
      0,   0,   0,   0,   0,   0,   0,   0,  // rank 8
     -6,  -2,   2,  14,  14,   2,  -2,  -6,  // rank 7
     -8,  -4,   0,  12,  12,   0,  -4,  -8,  // rank 6
    -12,  -8,  -4,   8,   8,  -4,  -8, -12,  // rank 5
    -12,  -8,  -4,  16,  16,  -4,  -8, -12,  // rank 4
    -12,  -8,  -4,  10,  10,  -4,  -8, -12,  // rank 3
    -12,  -8,  -4,   8,   8,  -4,  -8, -12,  // rank 2
      0,   0,   0,   0,   0,   0,   0,   0,  // rank 1
};
// clang-format on

constexpr auto commonerMg = toMailbox(commonerMg64);
constexpr auto commonerEg = toMailbox(commonerEg64);
constexpr auto commonerOutpost = toMailbox(commonerOutpost64);
constexpr auto bishopMg = toMailbox(bishopMg64);
constexpr auto bishopEg = toMailbox(bishopEg64);
constexpr auto rookMg = toMailbox(rookMg64);
constexpr auto royalMg = toMailbox(royalMg64);
constexpr auto royalEg = toMailbox(royalEg64);
constexpr auto pawnMg = toMailbox(pawnMg64);

// Square tables of both colours, [0] Black's and [1] White's: a piece reads
// its own square, Black's tables hold White's entry of the flipped square.
using SideTables = std::array<std::array<int, 144>, 2>;
constexpr SideTables bySide(const std::array<int, 144>& white) {
    SideTables t{};
    for (int s = 0; s < 144; ++s) {
        t[0][s] = white[flipSquare[s]];
        t[1][s] = white[s];
    }
    return t;
}
constexpr auto commonerMgOf = bySide(commonerMg);
constexpr auto commonerEgOf = bySide(commonerEg);
constexpr auto commonerOutpostOf = bySide(commonerOutpost);
constexpr auto bishopMgOf = bySide(bishopMg);
constexpr auto bishopEgOf = bySide(bishopEg);
constexpr auto rookMgOf = bySide(rookMg);
constexpr auto royalMgOf = bySide(royalMg);
constexpr auto royalEgOf = bySide(royalEg);
constexpr auto pawnMgOf = bySide(pawnMg);
static_assert(pawnMgOf[0][squareOf(4, 4)] == pawnMg[squareOf(4, 3)]);

static_assert(commonerMg[squareOf(0, 7)] == -120 && commonerMg[squareOf(7, 0)] == -47);
static_assert(commonerOutpost[squareOf(3, 5)] == 20 && commonerOutpost[squareOf(1, 4)] == 5);
static_assert(bishopMg[squareOf(1, 1)] == 3 && royalMg[squareOf(1, 0)] == 28);
static_assert(pawnMg[squareOf(4, 3)] == 16 && pawnMg[squareOf(4, 2)] == 10);

// Rank-indexed and count-indexed tables.
// By rank distance 0..7 from the royal piece up to the shelter pawn.
constexpr std::array<int, 8> shelterPenalty = {0, 0, 10, 20, 26, 31, 35, 38};
// By the number 0..4 of minor pieces still on their home squares.
constexpr std::array<int, 5> undevelopedPenalty = {0, 5, 8, 12, 18};
// By the rank of White's / Black's least advanced pawn on a file near the
// enemy royal piece (7 / 0 = no pawn).
constexpr std::array<int, 8> stormWhite = {0, -5, 0, 5, 10, 15, 20, 0};
constexpr std::array<int, 8> stormBlack = {0, 20, 15, 10, 5, 0, -5, 0};

// Passed pawns, by the pawn's rank 0..7.
constexpr std::array<int, 8> passedMgWhite = {0, 0, 0, 10, 20, 30, 50, 0};
constexpr std::array<int, 8> passedEgWhite = {0, 5, 15, 30, 45, 60, 75, 0};
constexpr std::array<int, 8> passedMgBlack = {0, 50, 30, 20, 10, 0, 0, 0};
constexpr std::array<int, 8> passedEgBlack = {0, 75, 60, 45, 30, 15, 5, 0};
// Passed pawns, by the king-step distance 0..7 of a royal piece to the pawn.
constexpr std::array<int, 8> kingDistMg = {0, 150, 100, 50, 25, 10, 5, 0};
constexpr std::array<int, 8> kingDistEg = {0, 200, 150, 80, 40, 25, 10, 0};

// Colour of a square: (file + rank) mod 2, 0 for a1; border cells 0.
constexpr std::array<int, 144> buildSquareColour() {
    std::array<int, 144> t{};
    for (int s = 0; s < 144; ++s)
        if (rankOf[s] >= 0) t[s] = (fileOf[s] + rankOf[s]) % 2;
    return t;
}
constexpr auto squareColour = buildSquareColour();
static_assert(squareColour[squareOf(0, 0)] == 0 && squareColour[squareOf(1, 0)] == 1);

}  // namespace evaltables
