// board/tables.h: static board tables and square helpers.
#pragma once

#include <array>
#include <cstdint>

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
// 0..63 (rank * 8 + file, a1 = 0) of a playing square; 0 on the border.
constexpr std::array<int, 144> square64 = [] {
    std::array<int, 144> t{};
    for (int s = 0; s < 144; ++s) t[s] = rankOf[s] >= 0 ? rankOf[s] * 8 + fileOf[s] : 0;
    return t;
}();
// Its bit in a 64-square map (bit square64); 0 on the border.
constexpr std::array<std::uint64_t, 144> squareBit = [] {
    std::array<std::uint64_t, 144> t{};
    for (int s = 0; s < 144; ++s)
        if (rankOf[s] >= 0) t[s] = std::uint64_t{1} << square64[s];
    return t;
}();

// Mailbox offsets of the pieces' moves, the one set every part reads. The
// generator walks them in this order, which the classic search's node
// counts depend on.
constexpr int commonerSteps[8] = {1, 12, 11, 13, -1, -12, -11, -13};  // a chess king's
constexpr int royalJumps[8] = {14, 10, 25, 23, -14, -10, -25, -23};   // a knight's
constexpr int diagonalRays[4] = {13, 11, -13, -11};                   // bishop
constexpr int straightRays[4] = {12, -12, 1, -1};                     // rook
constexpr int queenRays[8] = {13, 11, -13, -11, 12, -12, 1, -1};      // diagonal, then straight
// A pawn's two capturing steps, by side to move (1 white, 0 black).
constexpr int pawnCaptureSteps[2][2] = {{-13, -11}, {13, 11}};

// Capture-ordering values by piece code.
constexpr std::array<int, 16> pieceValue = {0,   100, 100, 300,   300,   300, 300, 500,
                                            500, 900, 900, 10000, 10000, 0,   0,   0};
constexpr char pieceLetters[] = ".PpNnBbRrQqKk.";
// The material scale by piece code, read by the position record and the
// evaluation: pawn 90, commoner and bishop 325, rook 500, queen 900, royal
// piece 0.
constexpr std::array<int, 14> materialScale = {0,   90,  90,  325, 325, 325, 325,
                                               500, 500, 900, 900, 0,   0,   0};

// A 64-entry table written rank 8 first (as a board is drawn) as a
// 144-cell mailbox table.
constexpr std::array<int, 144> toMailbox(const std::array<int, 64>& rank8First) {
    std::array<int, 144> t{};
    for (int i = 0; i < 64; ++i) t[squareOf(i % 8, 7 - i / 8)] = rank8First[i];
    return t;
}

// Castling rights (Position.castleFlags bits).
constexpr int castleWhiteKingSide = 8;
constexpr int castleWhiteQueenSide = 4;
constexpr int castleBlackKingSide = 2;
constexpr int castleBlackQueenSide = 1;
constexpr int castleWhite = castleWhiteKingSide | castleWhiteQueenSide;
constexpr int castleBlack = castleBlackKingSide | castleBlackQueenSide;

// The four castlings: the royal piece moves two files along its home rank
// and the rook jumps over it. The cells between must be empty, and the
// royal piece may not stand on, cross or land on an attacked square.
struct Castling {
    int right;         // castleFlags bit
    char letter;       // its letter in a FEN and in the board dump
    Square royalFrom;  // e1 / e8
    Square royalTo;    // g or c file
    Square rookFrom;   // h or a file
    Square rookTo;     // f or d file
    Square empty[3];   // cells that must be empty, 0 = none
    Square safe[3];    // squares that may not be attacked
};
// clang-format off
constexpr Castling castlings[4] = {
    {castleWhiteKingSide, 'K', squareOf(4, 0), squareOf(6, 0), squareOf(7, 0), squareOf(5, 0),
     {squareOf(5, 0), squareOf(6, 0), 0}, {squareOf(5, 0), squareOf(4, 0), squareOf(6, 0)}},
    {castleWhiteQueenSide, 'Q', squareOf(4, 0), squareOf(2, 0), squareOf(0, 0), squareOf(3, 0),
     {squareOf(3, 0), squareOf(2, 0), squareOf(1, 0)}, {squareOf(3, 0), squareOf(4, 0), squareOf(2, 0)}},
    {castleBlackKingSide, 'k', squareOf(4, 7), squareOf(6, 7), squareOf(7, 7), squareOf(5, 7),
     {squareOf(5, 7), squareOf(6, 7), 0}, {squareOf(5, 7), squareOf(4, 7), squareOf(6, 7)}},
    {castleBlackQueenSide, 'q', squareOf(4, 7), squareOf(2, 7), squareOf(0, 7), squareOf(3, 7),
     {squareOf(3, 7), squareOf(2, 7), squareOf(1, 7)}, {squareOf(3, 7), squareOf(4, 7), squareOf(2, 7)}},
};
// clang-format on

// The castling whose royal piece lands on square, or null.
constexpr const Castling* castlingTo(Square square) {
    for (const Castling& c : castlings)
        if (c.royalTo == square) return &c;
    return nullptr;
}

// Built at start-up by the routines below; nothing else writes them.
// Castling rights kept by a move from or to a square (AND mask).
extern int castleMask[144];
// King-step distance between two squares (border cells enter as -1).
extern int distance[144][144];

void buildCastleMasks();
void buildDistanceTable();
// Both of them: the board's part of the start-up (init, shell/init.h).
void buildBoardTables();

constexpr int fileFromLetter(char c) { return (c >= 'a' && c <= 'h') ? c - 'a' : 0; }
constexpr int rankFromDigit(char c) { return (c >= '1' && c <= '8') ? c - '1' : 0; }
constexpr char fileLetter(int file) { return "abcdefgh"[file]; }
constexpr char rankDigit(int rank) { return "12345678"[rank]; }

static_assert(squareOf(0, 0) == 26 && squareOf(7, 7) == 117);
static_assert(rankOf[25] == -1 && fileOf[34] == -1);
static_assert(flipSquare[26] == 110 && flipSquare[42] == 102);
static_assert(fenSquare[0] == 110 && fenSquare[63] == 33);
static_assert(square64[squareOf(0, 0)] == 0 && square64[squareOf(7, 7)] == 63 && square64[0] == 0);
