// board/tables.h: static board tables and square helpers.
#pragma once

#include <array>

#include "board/types.h"

constexpr Square squareOf(int file, int rank) { return file + 12 * rank + 26; }

namespace detail {
constexpr std::array<int, 144> buildRankOf() {
    std::array<int, 144> t{};
    for (int s = 0; s < 144; ++s) {
        int col = s % 12, row = s / 12;
        t[s] = (col >= 2 && col <= 9 && row >= 2 && row <= 9) ? row - 2 : -1;
    }
    return t;
}
constexpr std::array<int, 144> buildFileOf() {
    std::array<int, 144> t{};
    for (int s = 0; s < 144; ++s) {
        int col = s % 12, row = s / 12;
        t[s] = (col >= 2 && col <= 9 && row >= 2 && row <= 9) ? col - 2 : -1;
    }
    return t;
}
constexpr std::array<int, 144> buildFlip() {
    std::array<int, 144> t{};
    for (int s = 0; s < 144; ++s) t[s] = (11 - s / 12) * 12 + s % 12;
    return t;
}
constexpr std::array<int, 64> buildFenSquare() {
    std::array<int, 64> t{};
    for (int n = 0; n < 64; ++n) t[n] = squareOf(n % 8, 7 - n / 8);
    return t;
}
}  // namespace detail

// Rank / file 0..7 of a playing square, -1 on the border.
constexpr std::array<int, 144> rankOf = detail::buildRankOf();
constexpr std::array<int, 144> fileOf = detail::buildFileOf();
// The square mirrored top to bottom (a1 <-> a8); its own inverse.
constexpr std::array<int, 144> flipSquare = detail::buildFlip();
// n-th square of a FEN board field: a8..h8, a7..h7, ..., a1..h1.
constexpr std::array<int, 64> fenSquare = detail::buildFenSquare();
// Capture-ordering values by piece code.
constexpr std::array<int, 16> pieceValue = {0,   100, 100, 300,   300,   300, 300, 500,
                                            500, 900, 900, 10000, 10000, 0,   0,   0};
constexpr char pieceLetters[] = ".PpNnBbRrQqKk.";
// The position record's material scale by piece code: pawn 90, commoner and
// bishop 325, rook 500, queen 900, royal piece 0.
constexpr std::array<int, 14> materialScale = {0,   90,  90,  325, 325, 325, 325,
                                               500, 500, 900, 900, 0,   0,   0};

// Built at start-up by the routines below; nothing else writes them.
// Castling rights kept by a move from or to a square (AND mask).
extern int castleMask[144];
// King-step distance between two squares (border cells enter as -1).
extern int distance[144][144];

void buildCastleMasks();
void buildDistanceTable();

constexpr int fileFromLetter(char c) { return (c >= 'a' && c <= 'h') ? c - 'a' : 0; }
constexpr int rankFromDigit(char c) { return (c >= '1' && c <= '8') ? c - '1' : 0; }
constexpr char fileLetter(int file) { return "abcdefgh"[file]; }
constexpr char rankDigit(int rank) { return "12345678"[rank]; }

static_assert(squareOf(0, 0) == 26 && squareOf(7, 7) == 117);
static_assert(rankOf[25] == -1 && fileOf[34] == -1);
static_assert(flipSquare[26] == 110 && flipSquare[42] == 102);
static_assert(fenSquare[0] == 110 && fenSquare[63] == 33);
