// classic/eval.cpp: the evaluation's state, the piece scan and the driver that
// blends the opening and endgame sums by game phase.
#include "classic/eval.h"

#include <array>
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

int kingSafetyWeight = defaultKingSafetyWeight;
int passedPawnWeight = defaultPassedPawnWeight;
int pawnStructureWeight = defaultPawnStructureWeight;

EvalState evalState;

namespace {

// The scan keeps its facts in registers: no branch and no memory round trip
// per piece, whatever the order of the list.

// What a piece code adds to the scan: its unit in the two words of piece
// counts (a byte per code: codes 1..8 in the low word, 9..12 in the high
// one; a FEN may hold up to 62 pieces of one kind; captured entries, code 0,
// count nowhere), and all-ones masks that pick the white and black pawns and
// bishops.
constexpr int countShift[16] = {0, 0, 8, 16, 24, 32, 40, 48, 56, 0, 8, 16, 24, 0, 0, 0};
struct ScanEntry {
    std::uint64_t countLow, countHigh, whitePawnMask, blackPawnMask;
    int whiteBishopMask, blackBishopMask;
};
constexpr std::array<ScanEntry, 16> buildScanEntries() {
    std::array<ScanEntry, 16> t{};
    for (int code = whitePawn; code <= blackRoyal; ++code) {
        std::uint64_t unit = std::uint64_t{1} << countShift[code];
        t[code].countLow = code <= blackRook ? unit : 0;
        t[code].countHigh = code <= blackRook ? 0 : unit;
        t[code].whitePawnMask = code == whitePawn ? ~std::uint64_t{0} : 0;
        t[code].blackPawnMask = code == blackPawn ? ~std::uint64_t{0} : 0;
        t[code].whiteBishopMask = code == whiteBishop ? -1 : 0;
        t[code].blackBishopMask = code == blackBishop ? -1 : 0;
    }
    return t;
}
constexpr auto scanEntry = buildScanEntries();
constexpr int countOf(std::uint64_t low, std::uint64_t high, int code) {
    return static_cast<int>(((code <= blackRook ? low : high) >> countShift[code]) & 0xFF);
}

// Pawn words: byte f holds the rank bits of the pawns on file f. Border cells
// (square 0 is a captured entry) hold 0.
constexpr std::array<std::uint64_t, 144> buildPawnBit() {
    std::array<std::uint64_t, 144> t{};
    for (int s = 0; s < 144; ++s)
        if (rankOf[s] >= 0) t[s] = std::uint64_t{1} << (8 * fileOf[s] + rankOf[s]);
    return t;
}
constexpr auto pawnBit = buildPawnBit();

// By the rank bits of one file: pawns, lowest rank (7 = none), highest
// rank (0 = none).
struct FileFacts {
    std::uint8_t pawns, lowest, highest;
};
constexpr std::array<FileFacts, 256> buildFileFacts() {
    std::array<FileFacts, 256> t{};
    for (int bits = 0; bits < 256; ++bits) {
        int pawns = 0, lowest = 7, highest = 0;
        for (int r = 7; r >= 0; --r)
            if (bits & (1 << r)) {
                ++pawns;
                lowest = r;
                if (highest == 0) highest = r;
            }
        t[bits] = {static_cast<std::uint8_t>(pawns), static_cast<std::uint8_t>(lowest),
                   static_cast<std::uint8_t>(highest)};
    }
    return t;
}
constexpr auto fileFacts = buildFileFacts();
static_assert(fileFacts[0].lowest == 7 && fileFacts[0].highest == 0 && fileFacts[0x41].pawns == 2);
static_assert(fileFacts[0x41].lowest == 0 && fileFacts[0x41].highest == 6);

// Every rank that has a pawn on some file: the bytes of a pawn word ORed.
constexpr int ranksOf(std::uint64_t files) {
    files |= files >> 32;
    files |= files >> 16;
    files |= files >> 8;
    return static_cast<int>(files & 0xFF);
}

}  // namespace

void scanPieces() {
    EvalState& e = evalState;
    // 1. One pass over the list; captured entries hold square 0, a border
    // cell, and add nothing. The last bishop of each
    // colour is kept.
    std::uint64_t countsLow = 0, countsHigh = 0, wFiles = 0, bFiles = 0;
    int wBishopSq = 0, bBishopSq = 0;
    for (int i = 1; i <= mainBoard.pos.pieceCount; ++i) {
        Square s = mainBoard.pos.pieceList[i];
        int code = mainBoard.pos.board[s].type;
        const ScanEntry& add = scanEntry[code];
        countsLow += add.countLow;
        countsHigh += add.countHigh;
        std::uint64_t bit = pawnBit[s];
        wFiles |= bit & add.whitePawnMask;
        bFiles |= bit & add.blackPawnMask;
        wBishopSq = (s & add.whiteBishopMask) | (wBishopSq & ~add.whiteBishopMask);
        bBishopSq = (s & add.blackBishopMask) | (bBishopSq & ~add.blackBishopMask);
    }

    // 2. Per-file facts; entries 0 and 9 are the sentinels.
    for (int f = 0; f < 8; ++f) {
        const FileFacts& w = fileFacts[(wFiles >> (8 * f)) & 0xFF];
        const FileFacts& b = fileFacts[(bFiles >> (8 * f)) & 0xFF];
        e.wPawnsOnFile[f + 1] = w.pawns;
        e.bPawnsOnFile[f + 1] = b.pawns;
        e.wPawnRank[f + 1] = w.lowest;
        e.bPawnRank[f + 1] = b.highest;
    }
    e.wPawnsOnFile[0] = e.wPawnsOnFile[9] = 0;
    e.bPawnsOnFile[0] = e.bPawnsOnFile[9] = 0;
    e.wPawnRank[0] = e.wPawnRank[9] = 7;
    e.bPawnRank[0] = e.bPawnRank[9] = 0;
    e.wPawnRanks = ranksOf(wFiles);
    e.bPawnRanks = ranksOf(bFiles);
    e.wPawnFiles = wFiles;
    e.bPawnFiles = bFiles;

    // 3. Counts and squares; the sums start at 0.
    e.wBishopSq = wBishopSq;
    e.bBishopSq = bBishopSq;
    e.wPawns = countOf(countsLow, countsHigh, whitePawn);
    e.bPawns = countOf(countsLow, countsHigh, blackPawn);
    e.wNc = countOf(countsLow, countsHigh, whiteCommoner);
    e.bNc = countOf(countsLow, countsHigh, blackCommoner);
    e.wBc = countOf(countsLow, countsHigh, whiteBishop);
    e.bBc = countOf(countsLow, countsHigh, blackBishop);
    e.wRc = countOf(countsLow, countsHigh, whiteRook);
    e.bRc = countOf(countsLow, countsHigh, blackRook);
    e.wQc = countOf(countsLow, countsHigh, whiteQueen);
    e.bQc = countOf(countsLow, countsHigh, blackQueen);
    // The royal pieces are not counted.
    e.wmajors = e.wNc + e.wBc + e.wRc + e.wQc;
    e.bmajors = e.bNc + e.bBc + e.bRc + e.bQc;
    e.mgWhite = e.egWhite = e.mgBlack = e.egBlack = 0;
}

int evalPhase() {
    const EvalState& e = evalState;
    int phase = 24 - (e.wNc + e.bNc + e.wBc + e.bBc) - 2 * (e.wRc + e.bRc) - 4 * (e.wQc + e.bQc);
    return phase > 0 ? phase : 0;
}

int taperedScore(int mg, int eg, int phase) {
    // Endgame weight on a scale of 256; the division truncates toward zero.
    int w = (phase * 256 + 12) / 24;
    return (mg * (256 - w) + eg * w) / 256;
}

int evaluate() {
    // 1. Counts.  2. Terms.
    scanPieces();
    evalPieces();
    // 3. Blend White's lead by phase, and view it from the side to move.
    int score = taperedScore(evalState.mgWhite - evalState.mgBlack,
                             evalState.egWhite - evalState.egBlack, evalPhase());
    return mainBoard.pos.side == sideWhite ? score : -score;
}
