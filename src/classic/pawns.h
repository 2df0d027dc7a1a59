// classic/pawns.h: the terms of one pawn, shared by evalPawn and the piece loop
// of evalPieces (which inlines them).
#pragma once

#include <array>

#include "board/board.h"
#include "board/tables.h"
#include "classic/eval.h"
#include "classic/evaltables.h"

namespace evalterms {

// The four sums a scoring pass adds to. The piece loop keeps them in
// registers and adds them into evalState once at its end.
struct EvalSums {
    int mgWhite, egWhite, mgBlack, egBlack;
};

constexpr int pawnValue = materialScale[whitePawn];
constexpr int unstoppableBonus = 800;

// Structure values (sm, se) before scaling, indexed by five facts of the
// pawn: bit 0 doubled, 1 no own pawn level with or behind it on either
// neighbour file, 2 left its home rank, 3 own pawns on a neighbour file,
// 4 no enemy pawn on its file.
struct StructureValue {
    int mg, eg;
};
constexpr std::array<StructureValue, 32> buildStructure() {
    std::array<StructureValue, 32> t{};
    for (int i = 0; i < 32; ++i) {
        bool doubled = i & 1, behind = i & 2, leftHome = i & 4, neighbours = i & 8, open = i & 16;
        int sm = 0, se = 0;
        if (doubled) {
            sm = -4;
            se = -8;
        }
        if (behind) {
            if (leftHome) {
                sm -= 10;
                se -= 20;
            }
            if (neighbours) {
                if (open) sm -= 10;
            } else {
                if (leftHome) {
                    sm -= 10;
                    se -= 20;
                }
                if (open) sm -= 20;
            }
        }
        t[i] = {sm, se};
    }
    return t;
}
constexpr auto structureValue = buildStructure();
static_assert(structureValue[2 + 4 + 16].mg == -40 && structureValue[2 + 4 + 16].eg == -40);
static_assert(structureValue[2 + 8 + 16].mg == -10 && structureValue[1].eg == -8);

// Masks over the pawn words of EvalState (byte = file, bit = rank), by the
// square of a pawn, [0] for a black pawn and [1] for a white one.
struct PawnMasks {
    std::uint64_t file;        // its own file
    std::uint64_t neighbours;  // both neighbour files
    // Own pawns that spoil "behind": on a neighbour file level with it or
    // further back. All ones on the last rank, where no pawn is behind (the
    // pawn's own bit makes the test fail).
    std::uint64_t behind;
    // Enemy pawns that stop it being passed: ahead of or level with it on
    // its file, ahead of it on a neighbour file.
    std::uint64_t passed;
};
constexpr std::uint64_t fileByte(int file, unsigned ranks) {
    return file < 0 || file > 7 ? 0 : std::uint64_t{ranks & 0xFF} << (8 * file);
}
constexpr std::array<std::array<PawnMasks, 144>, 2> buildPawnMasks() {
    std::array<std::array<PawnMasks, 144>, 2> t{};
    for (int s = 0; s < 144; ++s) {
        int f = fileOf[s], r = rankOf[s];
        if (r < 0) continue;
        unsigned upTo = (2u << r) - 1, below = (1u << r) - 1;  // ranks 0..r, 0..r-1
        unsigned from = 0xFF & ~below, above = 0xFF & ~upTo;   // ranks r..7, r+1..7
        for (int white = 0; white < 2; ++white) {
            PawnMasks& m = t[white][s];
            m.file = fileByte(f, 0xFF);
            m.neighbours = fileByte(f - 1, 0xFF) | fileByte(f + 1, 0xFF);
            unsigned back = white ? upTo : from;
            m.behind = fileByte(f - 1, back) | fileByte(f + 1, back);
            if (r == (white ? 7 : 0)) m.behind = ~std::uint64_t{0};
            m.passed = white ? fileByte(f, from) | fileByte(f - 1, above) | fileByte(f + 1, above)
                             : fileByte(f, upTo) | fileByte(f - 1, below) | fileByte(f + 1, below);
        }
    }
    return t;
}
constexpr auto pawnMasks = buildPawnMasks();
static_assert(pawnMasks[1][squareOf(4, 3)].passed == 0x0000F0F8F0000000);
static_assert(pawnMasks[0][squareOf(0, 1)].behind == 0xFE00);

// Passed-pawn bonus of a royal piece at king-step distance 0..7, already
// quartered.
constexpr std::array<int, 8> quarter(const std::array<int, 8>& t) {
    std::array<int, 8> q{};
    for (int i = 0; i < 8; ++i) q[i] = t[i] / 4;
    return q;
}
constexpr auto kingDistMgQuarter = quarter(evaltables::kingDistMg);
constexpr auto kingDistEgQuarter = quarter(evaltables::kingDistEg);

// Terms of a pawn of one colour on s; White's pawns move up (+12).
template <bool White>
[[gnu::always_inline]] inline void scorePawn(Square s, EvalSums& sum) {
    const EvalState& e = evalState;
    int& mg = White ? sum.mgWhite : sum.mgBlack;
    int& eg = White ? sum.egWhite : sum.egBlack;
    const int* ownOnFile = White ? e.wPawnsOnFile : e.bPawnsOnFile;
    constexpr int own = White ? whitePawn : blackPawn;
    constexpr int up = White ? 12 : -12;
    const int f = fileOf[s] + 1, r = rankOf[s];

    // 1. Material and square.
    mg += pawnValue + evaltables::pawnMgOf[White][s];
    eg += pawnValue;

    // 2. Structure: doubled, backward, isolated, on a half-open file.
    const PawnMasks& m = pawnMasks[White][s];
    const std::uint64_t ownFiles = White ? e.wPawnFiles : e.bPawnFiles;
    const std::uint64_t enemyFiles = White ? e.bPawnFiles : e.wPawnFiles;
    const int facts = (ownOnFile[f] > 1) | ((ownFiles & m.behind) == 0) << 1 |
                      (White ? r > 1 : r < 6) << 2 | ((ownFiles & m.neighbours) != 0) << 3 |
                      ((enemyFiles & m.file) == 0) << 4;
    const StructureValue structure = structureValue[facts];

    // 3. Passed: no enemy pawn ahead on its own or a neighbour file (one level
    // with it on a neighbour file does not count). A pawn on its own first
    // rank never is.
    if (((enemyFiles & m.passed) == 0) & (White ? r > 0 : r < 7)) {
        int pm = White ? evaltables::passedMgWhite[r] : evaltables::passedMgBlack[r];
        int pe = White ? evaltables::passedEgWhite[r] : evaltables::passedEgBlack[r];
        int mv = pm, ev = pe;
        const BoardCell* c = mainBoard.pos.board + s;
        if (c[up].type != pieceEmpty) {
            mv = pm / 2;
            ev = pe / 2;
        }
        // Supported from the side or from behind, on either side.
        if (c[1].type == own || c[1 - up].type == own) mv += pm / 4 + pe / 2;
        if (c[-1].type == own || c[-1 - up].type == own) mv += pm / 4 + pe / 2;

        Square ownK = mainBoard.pos.kingSquare[White ? sideWhite : sideBlack];
        Square enemyK = mainBoard.pos.kingSquare[White ? sideBlack : sideWhite];
        int dOwn = distance[ownK][s], dEnemy = distance[enemyK][s];
        mv += kingDistMgQuarter[dOwn] - kingDistMgQuarter[dEnemy];
        ev += kingDistEgQuarter[dOwn] - kingDistEgQuarter[dEnemy];

        // Out of reach of the enemy royal piece when the enemy has only pawns.
        Square queening = squareOf(f - 1, White ? 7 : 0);
        if ((White ? e.bmajors : e.wmajors) == 0 &&
            distance[s][queening] < distance[enemyK][queening])
            ev += unstoppableBonus;

        mg += mv * appliedWeight(passedPawnWeight) / 128;
        eg += ev * appliedWeight(passedPawnWeight) / 128;
    }

    // 4. Structure, scaled.
    mg += structure.mg * appliedWeight(pawnStructureWeight) / 128;
    eg += structure.eg * appliedWeight(pawnStructureWeight) / 128;
}

}  // namespace evalterms
