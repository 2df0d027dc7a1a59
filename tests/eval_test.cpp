// Tests of the static evaluation and the game-end claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "board/usermove.h"
#include "classic/eval.h"
#include "eval/gameend.h"
#include "fen_helpers.h"
#include "shell/init.h"

namespace {

void buildTablesOnce() {
    static const bool built = [] {
        init();
        return true;
    }();
    (void)built;
}

// Every test starts from the default weights and leaves them so.
class Eval : public testing::Test {
protected:
    void SetUp() override {
        buildTablesOnce();
        resetWeights();
    }
    void TearDown() override { resetWeights(); }
    static void resetWeights() {
        kingSafetyWeight = 128;
        passedPawnWeight = 176;
        pawnStructureWeight = 96;
    }
};

void setFen(const std::string& fen) { ASSERT_TRUE(readFen(fen.c_str())) << fen; }

int scoreOf(const std::string& fen) {
    EXPECT_TRUE(readFen(fen.c_str())) << fen;
    return evaluate();
}

Square sq(const char* name) { return squareOf(name[0] - 'a', name[1] - '1'); }

// The same FEN with the other side to move and no en-passant square.
std::string otherSideFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castle, ep, rest;
    in >> board >> side >> castle >> ep;
    std::getline(in, rest);
    return board + (side == "w" ? " b " : " w ") + castle + " -" + rest;
}

struct Reference {
    std::string fen;
    int score;
};
std::vector<Reference> referenceScores() {
    std::vector<Reference> rows;
    std::ifstream in(std::string(TARN_TEST_DATA) + "/eval.tsv");
    for (std::string line; std::getline(in, line);) {
        std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        rows.push_back({line.substr(0, tab), std::stoi(line.substr(tab + 1))});
    }
    return rows;
}

// ---------------------------------------------------------------- scan

TEST_F(Eval, StartPositionScoresZeroForEitherSide) {
    EXPECT_EQ(scoreOf(startFen), 0);
    const EvalState& e = evalState;
    EXPECT_EQ(evalPhase(), 0);
    EXPECT_EQ(e.mgWhite, e.mgBlack);
    EXPECT_EQ(e.egWhite, e.egBlack);
    EXPECT_EQ(e.wNc, 2);
    EXPECT_EQ(e.bBc, 2);
    EXPECT_EQ(e.wRc, 2);
    EXPECT_EQ(e.bQc, 1);
    EXPECT_EQ(e.wmajors, 7);
    EXPECT_EQ(e.bmajors, 7);
    EXPECT_EQ(e.wPawns, 8);
    EXPECT_EQ(e.bPawns, 8);
    EXPECT_EQ(e.wPawnRanks, 2);
    EXPECT_EQ(e.bPawnRanks, 64);
    EXPECT_EQ(scoreOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
}

TEST_F(Eval, ScanKeepsSentinelsAndSkipsCapturedPieces) {
    // Pawns on the a- and h-files next to the sentinels; two on one rank.
    setFen("4k3/p6p/8/8/8/8/P6P/4K3 w - - 0 1");
    scanPieces();
    const EvalState& e = evalState;
    EXPECT_EQ(e.wPawnRanks, 1 << 1);
    EXPECT_EQ(e.bPawnRanks, 1 << 6);
    EXPECT_EQ(e.wPawnRank[0], 7);
    EXPECT_EQ(e.wPawnRank[9], 7);
    EXPECT_EQ(e.bPawnRank[0], 0);
    EXPECT_EQ(e.bPawnRank[9], 0);
    EXPECT_EQ(e.wPawnsOnFile[0] + e.wPawnsOnFile[9] + e.bPawnsOnFile[0] + e.bPawnsOnFile[9], 0);
    EXPECT_EQ(e.wPawnRank[1], 1);
    EXPECT_EQ(e.bPawnRank[8], 6);
    EXPECT_EQ(e.wPawnRank[4], 7);  // no white pawn on the d-file
    EXPECT_EQ(e.bPawnRank[4], 0);

    // Least advanced pawn of a file, and a captured rook left as a 0 entry.
    setFen("4k3/8/4p3/8/4p1r1/8/4P1R1/4K3 w - - 0 1");
    int index = findMove("g2g4");
    ASSERT_GE(index, 0);
    ASSERT_EQ(makeMove(mainBoard, moveStack[index].move), 0);
    scanPieces();
    EXPECT_EQ(e.bPawnRank[5], 5);
    EXPECT_EQ(e.bPawnsOnFile[5], 2);
    EXPECT_EQ(e.bRc, 0);
    EXPECT_EQ(e.bmajors, 0);
    EXPECT_EQ(e.wRc, 1);
}

// ---------------------------------------------------------------- pawns

// A pawn's structure (sm, se) and passed-pawn (mv, ev) values before
// scaling, isolated by switching the two weights between 0 and 128.
struct PawnTerms {
    int sm, se, mv, ev;
};
PawnTerms pawnTerms(const std::string& fen, const char* square) {
    EXPECT_TRUE(readFen(fen.c_str())) << fen;
    Square s = sq(square);
    bool white = mainBoard.pos.board[s].type == whitePawn;
    EXPECT_TRUE(white || mainBoard.pos.board[s].type == blackPawn) << fen << " " << square;
    scanPieces();
    auto run = [&](int structure, int passed, int& mg, int& eg) {
        pawnStructureWeight = structure;
        passedPawnWeight = passed;
        evalState.mgWhite = evalState.egWhite = evalState.mgBlack = evalState.egBlack = 0;
        evalPawn(s);
        mg = white ? evalState.mgWhite : evalState.mgBlack;
        eg = white ? evalState.egWhite : evalState.egBlack;
    };
    int mg0, eg0, mgS, egS, mgP, egP;
    run(0, 0, mg0, eg0);
    run(128, 0, mgS, egS);
    run(0, 128, mgP, egP);
    return {mgS - mg0, egS - eg0, mgP - mg0, egP - eg0};
}

struct StructureCase {
    const char* fen;
    const char* square;
    int sm, se;
};

TEST_F(Eval, PawnStructure) {
    const StructureCase cases[] = {
        // Doubled: every pawn of the file.
        {"4k3/8/8/8/8/4P3/3PPP2/4K3 w - - 0 1", "e2", -4, -8},
        {"4k3/8/8/8/8/4P3/3PPP2/4K3 w - - 0 1", "e3", -4, -8},
        // Isolated on its home rank on a half-open file; the same advanced.
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2", -20, 0},
        {"4k3/8/8/8/P7/8/8/4K3 w - - 0 1", "a4", -40, -40},
        {"4k3/p7/8/8/8/8/8/4K3 b - - 0 1", "a7", -20, 0},
        {"4k3/8/8/8/p7/8/8/4K3 b - - 0 1", "a4", -40, -40},
        // An enemy pawn on the file takes away the half-open part.
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", "a2", 0, 0},
        // d4 guards e5 from behind; d4 itself is backward.
        {"4k3/8/8/4P3/3P4/8/8/4K3 w - - 0 1", "e5", 0, 0},
        {"4k3/8/8/4P3/3P4/8/8/4K3 w - - 0 1", "d4", -20, -20},
        {"4k3/8/8/3p4/4p3/8/8/4K3 b - - 0 1", "d5", -20, -20},
    };
    for (const StructureCase& c : cases) {
        PawnTerms t = pawnTerms(c.fen, c.square);
        EXPECT_EQ(t.sm, c.sm) << c.fen << " " << c.square;
        EXPECT_EQ(t.se, c.se) << c.fen << " " << c.square;
    }
}

TEST_F(Eval, StructureWeightTruncatesPerTerm) {
    // The lone a2 pawn: -20 x 96 / 128 = -15 in the opening, nothing else.
    setFen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    scanPieces();
    passedPawnWeight = 0;
    evalPawn(sq("a2"));
    EXPECT_EQ(evalState.mgWhite, 90 - 12 - 15);
    EXPECT_EQ(evalState.egWhite, 90);
}

struct PassedCase {
    const char* fen;
    const char* square;
    int mv, ev;
};

TEST_F(Eval, PassedPawns) {
    // Royal pieces at equal distances cancel unless a case says otherwise.
    const PassedCase cases[] = {
        {"8/4P3/8/8/8/8/8/k1r4K w - - 0 1", "e7", 50, 75},
        {"4r3/4P3/8/8/8/8/8/k6K w - - 0 1", "e7", 25, 37},  // blocked
        // Supported from behind by d4: + 20 / 4 + 45 / 2 to the opening.
        {"8/8/8/4P3/3P4/8/8/k1r4K w - - 0 1", "e5", 47, 45},
        // Out of reach of the black royal piece on d8 (distance 3 to d8, so
        // - 50 / 4 and - 80 / 4), worth 800 only while Black has no piece.
        {"3k4/P7/8/8/8/8/8/7K w - - 0 1", "a7", 38, 855},
        {"3k4/P7/8/8/8/8/8/b6K w - - 0 1", "a7", 38, 55},
        // Equally far from a8 as the black royal piece on c6: catchable.
        {"8/8/P1k5/8/8/8/8/7K w - - 0 1", "a6", 5, 23},
        // A black pawn on d3 is passed while no white pawn stands below
        // rank 3 on the c-, d- or e-file.
        {"K6k/8/8/8/8/3p4/8/7R w - - 0 1", "d3", 30, 60},
        {"K6k/8/8/8/8/2Pp4/8/7R w - - 0 1", "d3", 30, 60},
        {"K6k/8/8/8/8/3p4/2P5/7R w - - 0 1", "d3", 0, 0},
        // A pawn level with it on a neighbour file does not stop it, one
        // ahead does.
        {"8/8/8/3pP3/8/8/8/k1r4K w - - 0 1", "e5", 20, 45},
        {"8/8/3p4/4P3/8/8/8/k1r4K w - - 0 1", "e5", 0, 0},
    };
    for (const PassedCase& c : cases) {
        PawnTerms t = pawnTerms(c.fen, c.square);
        EXPECT_EQ(t.mv, c.mv) << c.fen << " " << c.square;
        EXPECT_EQ(t.ev, c.ev) << c.fen << " " << c.square;
    }
}

// ---------------------------------------------------------------- pieces

struct OutpostCase {
    const char* fen;
    const char* square;
    int bonus, expected;
};

TEST_F(Eval, CommonerOutpost) {
    const OutpostCase cases[] = {
        // d5 is a light square: a dark bishop cannot challenge it.
        {"4k3/8/8/3N4/8/8/8/b3K3 w - - 0 1", "d5", 15, 15},
        {"4k3/8/8/3N4/8/8/8/1b2K3 w - - 0 1", "d5", 15, 3},
        {"4k3/8/8/3N4/8/8/8/bb2K3 w - - 0 1", "d5", 15, 3},
        {"4k3/8/8/3N4/8/8/8/1b2Kn2 w - - 0 1", "d5", 15, 15},
        // A pawn above on a neighbour file keeps the bonus whole, one below
        // does not.
        {"4k3/2p5/8/3N4/8/8/8/1b2K3 w - - 0 1", "d5", 15, 15},
        {"4k3/8/8/3N4/2p5/8/8/1b2K3 w - - 0 1", "d5", 15, 3},
        // g6 reads the h-file as its right neighbour.
        {"4k3/7p/6N1/8/8/8/8/1b2K3 w - - 0 1", "g6", 7, 7},
        {"4k3/8/6N1/8/8/8/8/1b2K3 w - - 0 1", "g6", 7, 1},
        // Black, mirrored.
        {"B3k3/8/8/8/3n4/8/8/4K3 b - - 0 1", "d4", 15, 15},
        {"1B2k3/8/8/8/3n4/8/8/4K3 b - - 0 1", "d4", 15, 3},
        {"1B2k3/8/8/8/3n4/2P5/8/4K3 b - - 0 1", "d4", 15, 15},
    };
    for (const OutpostCase& c : cases) {
        setFen(c.fen);
        scanPieces();
        EXPECT_EQ(outpostAdjust(sq(c.square), c.bonus), c.expected) << c.fen;
    }
}

// A position and one of its opening sums.
struct SumCase {
    const char* fen;
    int mg;
};

TEST_F(Eval, RooksAndQueens) {
    // White rook and royal piece against a bare black royal piece on e8;
    // the white royal piece adds royalMg: g1 28, e1 12.
    const SumCase cases[] = {
        // Open file two to the left of the enemy royal piece: + 8 + 5 + 8.
        {"4k3/8/8/8/2R5/8/8/6K1 w - - 0 1", 500 + 0 + 21 + 28},
        // Two to the right: + 8 + 5; g-file square - 2.
        {"4k3/8/8/8/6R1/8/8/6K1 w - - 0 1", 500 - 2 + 13 + 28},
        // On the enemy royal piece's file: + 8 + 5 + 8 + 8.
        {"4k3/8/8/8/4R3/8/8/6K1 w - - 0 1", 500 + 2 + 29 + 28},
        // h1 shut in by the royal piece on g1: - 70; not with it on e1.
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", 500 - 4 - 70 + 13 + 28},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 500 - 4 + 13 + 12},
        // a1 shut in by the royal piece on c1 (royalMg 16).
        {"4k3/8/8/8/8/8/8/R1K5 w - - 0 1", 500 - 4 - 70 + 21 + 16},
        // Seventh rank with the black royal piece on the eighth: + 10.
        {"4k3/2R5/8/8/8/8/8/6K1 w - - 0 1", 500 + 0 + 21 + 10 + 28},
        // A queen there: + 5; no opening table for queens.
        {"4k3/2Q5/8/8/8/8/8/6K1 w - - 0 1", 900 + 5 + 28},
        // Black pawns on the seventh also count, with the royal piece away
        // (on a3 the rook is two files to its right: no royal-file bonus;
        // the royal pieces are on opposite wings: White's storm adds 39).
        {"8/p1R5/8/8/8/k7/8/6K1 w - - 0 1", 500 + 0 + 13 + 10 + 28 + 39},
    };
    for (const SumCase& c : cases) {
        scoreOf(c.fen);
        EXPECT_EQ(evalState.mgWhite, c.mg) << c.fen;
    }
}

TEST_F(Eval, OppositeWings) {
    // Black has only its royal piece on g8 (royalMg 28); with the white one
    // more than two files away, Black's storm counts the files a, b and c:
    // no pawns, so + 15 for the b-file and + 12 for each neighbour.
    const SumCase cases[] = {
        {"6k1/8/8/8/3R4/8/8/4K3 w - - 0 1", 28},
        {"6k1/8/8/8/3R4/8/8/1K6 w - - 0 1", 28 + 15 + 12 + 12},
        // On the a-file the missing neighbour reads as a file without pawns.
        {"6k1/8/8/8/3R4/8/8/K7 w - - 0 1", 28 + 15 + 12 + 12},
    };
    for (const SumCase& c : cases) {
        scoreOf(c.fen);
        EXPECT_EQ(evalState.mgBlack, c.mg) << c.fen;
    }
}

TEST_F(Eval, PawnlessDraws) {
    const char* drawn[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/2b5/8/8/8/2B1K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/1N2K1N1 b - - 0 1",
        "4k3/8/8/8/8/8/8/r3K2R w - - 0 1",
    };
    for (const char* fen : drawn) {
        EXPECT_EQ(scoreOf(fen), 0) << fen;
        EXPECT_EQ(evalState.mgWhite | evalState.egWhite | evalState.mgBlack | evalState.egBlack, 0)
            << fen;
    }
    EXPECT_GT(scoreOf("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1"), 0);
    EXPECT_GT(scoreOf("4k3/8/8/8/8/8/8/1N2KNN1 w - - 0 1"), 0);
}

struct MaterialCase {
    int wN, wB, wR, wQ, bN, bB, bR, bQ;
    int canWin;
};

TEST_F(Eval, MaterialCanWin) {
    const MaterialCase cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},  // bare royal pieces
        {0, 0, 0, 1, 0, 0, 0, 0, 1},  // a queen
        {0, 0, 0, 0, 3, 3, 2, 1, 1},
        // One rook each.
        {1, 0, 1, 0, 0, 1, 1, 0, 0},
        {2, 0, 1, 0, 0, 0, 1, 0, 1},
        // A rook against minors.
        {0, 0, 1, 0, 0, 0, 0, 0, 1},
        {0, 0, 1, 0, 1, 0, 0, 0, 0},
        {0, 0, 1, 0, 1, 1, 0, 0, 0},
        {0, 0, 1, 0, 2, 1, 0, 0, 1},
        {1, 0, 1, 0, 0, 0, 0, 0, 1},
        {0, 1, 0, 0, 0, 0, 1, 0, 0},
        {0, 1, 0, 0, 1, 0, 1, 0, 1},
        {0, 2, 0, 0, 0, 0, 1, 0, 0},
        {0, 0, 0, 0, 0, 0, 1, 0, 1},
        {0, 0, 2, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 2, 0, 1},
        // Bishops only.
        {0, 1, 0, 0, 0, 1, 0, 0, 0},
        {0, 2, 0, 0, 0, 1, 0, 0, 0},
        {0, 2, 0, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 3, 0, 0, 1},
        // Commoners: weak is at most two commoners, or one lone bishop.
        {2, 0, 0, 0, 0, 0, 0, 0, 0},
        {2, 0, 0, 0, 0, 1, 0, 0, 0},
        {3, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 1, 0, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 2, 2, 0, 0, 1},
    };
    for (const MaterialCase& c : cases) {
        evalState = EvalState{};
        evalState.wNc = c.wN;
        evalState.wBc = c.wB;
        evalState.wRc = c.wR;
        evalState.wQc = c.wQ;
        evalState.bNc = c.bN;
        evalState.bBc = c.bB;
        evalState.bRc = c.bR;
        evalState.bQc = c.bQ;
        EXPECT_EQ(materialCanWin(), c.canWin)
            << "white N" << c.wN << " B" << c.wB << " R" << c.wR << " Q" << c.wQ << ", black N"
            << c.bN << " B" << c.bB << " R" << c.bR << " Q" << c.bQ;
    }
}

// ---------------------------------------------------------------- driver

TEST_F(Eval, PhaseAndBlend) {
    struct PhaseCase {
        const char* fen;
        int phase;
    };
    const PhaseCase cases[] = {
        {startFen, 0},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 24},
        {"4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", 12},
        {"4k3/8/8/8/8/8/8/QQQRKQQB w - - 0 1", 1},
        // Promoted queens push the weighted count past 24.
        {"rnbqkbnr/pppppppp/8/8/8/8/QQPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    };
    for (const PhaseCase& c : cases) {
        scoreOf(c.fen);
        EXPECT_EQ(evalPhase(), c.phase) << c.fen;
    }

    // Endgame weight 11 at phase 1 and 128 at phase 12; truncation toward 0.
    EXPECT_EQ(taperedScore(0, 256, 0), 0);
    EXPECT_EQ(taperedScore(0, 256, 1), 11);
    EXPECT_EQ(taperedScore(0, 256, 12), 128);
    EXPECT_EQ(taperedScore(0, 256, 24), 256);
    EXPECT_EQ(taperedScore(3, -90, 1), 0);  // 3 x 245 - 90 x 11 = -255
    EXPECT_EQ(taperedScore(-3, 90, 1), 0);
    EXPECT_EQ(taperedScore(0, -256, 1), -11);

    // Royal pieces and pawns: the endgame difference alone.
    const char* pawnsOnly = "4k3/pp3ppp/8/3p4/8/8/PPP2PPP/4K3 b - - 0 1";
    int score = scoreOf(pawnsOnly);
    EXPECT_EQ(score, -(evalState.egWhite - evalState.egBlack));
    EXPECT_NE(score, 0);
}

// ---------------------------------------------------------------- whole positions

TEST_F(Eval, ColourSymmetry) {
    std::vector<std::string> fens = epdFens();
    ASSERT_GT(fens.size(), 50u);
    for (const std::string& fen : fens) {
        int score = scoreOf(fen);
        EvalState original = evalState;
        std::string mirrored = mirrorFen(fen);
        EXPECT_EQ(scoreOf(mirrored), score) << fen << "\nmirrored: " << mirrored;
        EXPECT_EQ(evalState.mgWhite, original.mgBlack) << fen;
        EXPECT_EQ(evalState.egWhite, original.egBlack) << fen;
        EXPECT_EQ(evalState.mgBlack, original.mgWhite) << fen;
        EXPECT_EQ(evalState.egBlack, original.egWhite) << fen;

        // The other side to move sees the same position with the sign turned.
        std::string other = otherSideFen(fen);
        EXPECT_EQ(scoreOf(other), -score) << fen;
    }
}

TEST_F(Eval, ReferenceScores) {
    std::vector<Reference> rows = referenceScores();
    ASSERT_GT(rows.size(), 50u);
    for (const Reference& row : rows) EXPECT_EQ(scoreOf(row.fen), row.score) << row.fen;
}

TEST_F(Eval, WeightsScaleTheirTerms) {
    // Shelter with castling rights: -25 (-10 more per missing pawn on the
    // file) x kingSafetyWeight / 128, on both sides of the start position.
    setFen(startFen);
    kingSafetyWeight = 0;
    evaluate();
    int mgWithout = evalState.mgWhite;
    kingSafetyWeight = 128;
    evaluate();
    EXPECT_EQ(evalState.mgWhite, mgWithout - 25);
    kingSafetyWeight = 200;
    evaluate();
    EXPECT_EQ(evalState.mgWhite, mgWithout - 25 * 200 / 128);
    EXPECT_EQ(evaluate(), 0);
}

// ---------------------------------------------------------------- game end

struct GameEnd {
    int result;
    std::string output;
};
GameEnd runCheckGameEnd() {
    testing::internal::CaptureStdout();
    int result = checkGameEnd();
    return {result, testing::internal::GetCapturedStdout()};
}

void play(const char* text) {
    int index = findMove(text);
    ASSERT_GE(index, 0) << text;
    ASSERT_EQ(makeMove(mainBoard, moveStack[index].move), 0) << text;
}

TEST_F(Eval, FiftyMoveClaim) {
    setFen("4k3/8/8/8/8/8/8/R3K3 w - - 100 80");
    GameEnd end = runCheckGameEnd();
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.output, "");

    setFen("4k3/8/8/8/8/8/8/R3K3 w - - 101 80");
    end = runCheckGameEnd();
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.output, "\n1/2-1/2 {fifty move rule}\n");

    setFen("4k3/8/8/8/8/8/8/R3K3 b - - 120 80");
    for (int i = 0; i < 2; ++i) {
        end = runCheckGameEnd();
        EXPECT_EQ(end.result, 0);
        EXPECT_EQ(end.output, "\n1/2-1/2 {fifty move rule}\n");
    }
}

TEST_F(Eval, RepetitionClaim) {
    setFen("4k3/8/8/8/8/8/8/R3K3 w - - 98 1");
    EXPECT_EQ(runCheckGameEnd().output, "");
    const char* cycle[] = {"e1d3", "e8d6", "d3e1", "d6e8"};
    for (const char* move : cycle) play(move);
    // Second occurrence of the start: no claim yet (fifty is now 102).
    GameEnd end = runCheckGameEnd();
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.output, "\n1/2-1/2 {fifty move rule}\n");
    for (const char* move : cycle) play(move);
    end = runCheckGameEnd();
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.output, "\n1/2-1/2 {fifty move rule}\n\n1/2-1/2 {3-fold repetition}\n");
}

TEST_F(Eval, MateAndStalemate) {
    struct Case {
        const char* fen;
        int result;
        const char* output;
    };
    const Case cases[] = {
        // A commoner next to a royal piece in the corner covers both jumps.
        {"8/8/8/8/8/8/1N6/k6K b - - 0 1", 1, "\n1-0 {white mates}\n"},
        {"K7/1n6/8/8/8/8/8/7k w - - 0 1", 1, "\n0-1 {black mates}\n"},
        {"k7/3N4/8/1N6/8/8/8/7K b - - 0 1", 1, "\n1/2-1/2 {stalemate}\n"},
        {"8/8/8/8/8/8/1N6/k6K w - - 0 1", 0, ""},
        {startFen, 0, ""},
    };
    for (const Case& c : cases) {
        setFen(c.fen);
        Position before = mainBoard.pos;
        GameEnd end = runCheckGameEnd();
        EXPECT_EQ(end.result, c.result) << c.fen;
        EXPECT_EQ(end.output, c.output) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &mainBoard.pos, sizeof before), 0)
            << "position changed: " << c.fen;
    }
}

TEST_F(Eval, InsufficientMaterialOnlyWithBareRoyalPieces) {
    struct Case {
        const char* fen;
        int result;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},    {"4k3/8/8/2b5/8/8/8/2B1K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", 0}, {"4k3/8/8/8/8/8/8/1N2KNN1 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/1N6/4K3 b - - 0 1", 0},  {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        setFen(c.fen);
        testing::internal::CaptureStdout();
        EXPECT_EQ(insufficientMaterial(), c.result) << c.fen;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.fen;
    }
}

}  // namespace
