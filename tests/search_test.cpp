// Search in process: the observable rules of the search, the transposition
// table, killers and move ordering, and the clock. (Fixed-depth results
// against an independent implementation: search_test_uci.cpp.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/tables.h"
#include "classic/ordering.h"
#include "classic/search.h"
#include "classic/state.h"
#include "classic/think.h"
#include "in_process_engine.h"
#include "protocol/session.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/book.h"
#include "search/elo.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/think.h"
#include "search/tt.h"
#include "search_lines.h"

namespace {

class Search : public testing::Test {
protected:
    // Started as the engine starts, with an empty input pipe.
    static inline int inputPipe = -1;
    static void SetUpTestSuite() { inputPipe = startEngineInProcess(); }
    // As a freshly started engine under UCI, without thinking output unless
    // a test asks for it.
    void SetUp() override {
        resetSearchState();
        resetLimits();
        limits.post = 0;
        uciMode = 0;
        xboardMode = 0;
        ownBook = 1;
    }
    void TearDown() override { uciMode = 0; }

    // calc() under UCI on fen with the limits set so far, and the UCI
    // announcement; their whole output.
    static std::string uciCalc(const char* fen) {
        EXPECT_TRUE(readFen(fen)) << fen;
        uciMode = 1;
        testing::internal::CaptureStdout();
        calc();
        uciAnnounce();
        std::string out = testing::internal::GetCapturedStdout();
        uciMode = 0;
        return out;
    }
    static void sendInput(const char* text) {
        ASSERT_EQ(write(inputPipe, text, std::strlen(text)),
                  static_cast<ssize_t>(std::strlen(text)));
    }
    static void startClock() {
        setSearchTimes(SearchStart::go);  // no clock given: no time limit
    }
};

TEST_F(Search, RootResultsOfSmallPositions) {
    struct Case {
        const char* fen;
        int depth;
        const char* score;  // in the last info line
        const char* best;
    } cases[] = {
        // White commoner c3-b2 mates the black royal piece on a1: 10000 - 1.
        {"7K/8/8/8/8/2N5/8/k7 w - - 0 1", 1, "score cp 9999 ", "bestmove c3b2"},
        // Mated, and stalemated: no move to play, nothing is made.
        {"7K/8/8/8/8/8/1N6/k7 b - - 0 1", 2, "score cp -10000 ", "bestmove 0000"},
        {"k7/8/8/B7/8/8/8/7K b - - 0 1", 2, "score cp 0 ", "bestmove 0000"},
    };
    for (const auto& c : cases) {
        SetUp();
        limits.depth = c.depth;
        const auto lines = searchLines(uciCalc(c.fen));
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.depth) + 1) << c.fen;
        EXPECT_NE(lines[c.depth - 1].find(c.score), std::string::npos) << lines[c.depth - 1];
        EXPECT_EQ(lines.back(), c.best) << c.fen;
        EXPECT_EQ(mainBoard.pos.histTop, std::string(c.best) == "bestmove 0000" ? 0 : 1) << c.fen;
    }
}

// Iterations 3 and 4 of this position choose different moves (a8c7, then
// c1b2); iteration 3 ends at 3197 nodes, iteration 4 at 8028.
constexpr const char* changingFen = "K2k2br/8/B7/3P4/1P6/1P6/3R4/RNB5 w - - 1 40";

TEST_F(Search, StopInsideAnIterationPlaysThePreviousIterationsMove) {
    limits.nodes = 4000;  // the node check at 4096 stops iteration 4
    const std::string out = uciCalc(changingFen);
    const auto lines = searchLines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[2].substr(0, 13), "info depth 3 ");
    EXPECT_EQ(lines[3], "bestmove a8c7");
    // Stopped at the check of node 4096 (the unwinding may count a node more).
    EXPECT_GE(nodes + qnodes, 4096);
    EXPECT_LE(nodes + qnodes, 4100);
    // Not interrupted by the GUI: the move is played.
    EXPECT_EQ(mainBoard.pos.histTop, 1);
}

TEST_F(Search, WithoutACompletedIterationALegalMoveIsPlayed) {
    // Iteration 1 of this position takes about 15000 nodes: the node limit
    // stops it at node 2048, before any iteration has completed.
    limits.nodes = 1;
    const std::string out = uciCalc("1q1qkq1q/q1q1q1q1/8/8/8/8/1Q1Q1Q1Q/Q1Q1KQ1Q w - - 0 1");
    const auto lines = searchLines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(searchState.status.depth, 1);
    ASSERT_NE(searchState.bestMove.move, 0u);
    EXPECT_EQ(mainBoard.pos.histTop, 1);  // played...
    unmakeMove(mainBoard);
    EXPECT_EQ(makeMove(mainBoard, searchState.bestMove.move), 0) << lines[0];  // ...and legal

    // A depth limit below 1 runs no iteration: the first legal move.
    SetUp();
    ASSERT_TRUE(readFen(startFen));
    limits.depth = 0;
    startClock();
    think();
    EXPECT_STREQ(moveToText(searchState.bestMove.move), "e1f3");
}

TEST_F(Search, StopFromTheGuiAnnouncesTheMoveWithoutPlayingIt) {
    sendInput("stop\n");
    limits.infinite = 1;
    const std::string out = uciCalc(changingFen);
    EXPECT_NE(out.find(" had an interrupt stop\n"), std::string::npos) << out;
    const auto lines = searchLines(out);
    ASSERT_GE(lines.size(), 2u) << out;
    EXPECT_EQ(lines.back(), "bestmove a8b6");  // iterations 1 and 2; stopped in 3
    EXPECT_EQ(mainBoard.pos.histTop, 0);
    EXPECT_EQ(limits.interrupted, 0);
    EXPECT_EQ(limits.infinite, 0);
}

TEST_F(Search, XboardThinkingAndMoveOutput) {
    struct Case {
        int post;
        double movestogo;
        const char* tail;  // output after the thinking lines
    } cases[] = {
        {1, 40, "\nmove c3b2\n movestogo 39\n\n"},
        {0, -1, "\nmove c3b2\n\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        xboardMode = 1;
        limits.post = c.post;
        limits.depth = 2;
        limits.movestogo = c.movestogo;
        ASSERT_TRUE(readFen("7K/8/8/8/8/2N5/8/k7 w - - 0 1"));
        testing::internal::CaptureStdout();
        calc();
        xboardAnnounce();
        const std::string out = testing::internal::GetCapturedStdout();
        xboardMode = 0;
        // depth, score, centiseconds, nodes, line
        const std::string lines = out.substr(0, out.size() - std::strlen(c.tail));
        if (c.post) {
            std::stringstream in(lines);
            std::string line;
            std::getline(in, line);  // the empty line before "allocated"
            std::getline(in, line);
            EXPECT_EQ(line, "allocated 1.28e+08");
            for (int depth = 1; depth <= 2; ++depth) {
                std::getline(in, line);
                int d = 0, score = 0, cs = -1, count = 0;
                char move[8] = {};
                ASSERT_EQ(
                    std::sscanf(line.c_str(), "%d %d %d %d %7s", &d, &score, &cs, &count, move), 5)
                    << line;
                EXPECT_EQ(d, depth);
                EXPECT_EQ(score, 100001);  // mate in one
                EXPECT_GE(cs, 0);
                EXPECT_STREQ(move, "c3b2");
            }
        } else {
            EXPECT_EQ(lines, "\nallocated 1.28e+08\n");
        }
        EXPECT_EQ(out.substr(out.size() - std::strlen(c.tail)), c.tail);
        EXPECT_EQ(limits.movestogo, c.movestogo == -1 ? -1 : c.movestogo - 1);
    }
    // Interrupted: no move, no count, one line end.
    SetUp();
    limits.movestogo = 10;
    limits.interrupted = 1;
    testing::internal::CaptureStdout();
    xboardAnnounce();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
    EXPECT_EQ(limits.movestogo, 10);
    EXPECT_EQ(limits.interrupted, 0);
}

TEST_F(Search, SameSearchTwiceGivesTheSameCounts) {
    const auto run = [] {
        resetSearchState();
        EXPECT_TRUE(readFen("r1b1k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1"));
        limits.depth = 4;
        startClock();
        think();
        return std::make_pair(nodes + qnodes, searchState.bestMove.move);
    };
    EXPECT_EQ(run(), run());
}

TEST_F(Search, TimeBudgetFormula) {
    struct Case {
        int side;
        double wtime, btime, winc, binc, movestogo, movetime;
        int depth, infinite;
        double budget;
    } cases[] = {
        {1, 60000, 60000, -1, -1, -1, -1, -1, 0, 1999},
        {1, 60000, 60000, 1000, 1000, 20, -1, -1, 0, 3001},
        {0, 60000, 30000, -1, 500, -1, -1, -1, 0, 1500},
        {1, -1, -1, -1, -1, -1, 100, -1, 0, -100},
        {1, 1000, 1000, -1, -1, -1, -1, 5, 0, 128000000},
        {1, 1000, 1000, -1, -1, -1, -1, -1, 1, 128000000},
        {1, 1000, -1, -1, -1, -1, -1, -1, 0, 128000000},
    };
    for (const auto& c : cases) {
        resetLimits();
        mainBoard.pos.side = c.side;
        limits.wtime = c.wtime;
        limits.btime = c.btime;
        limits.winc = c.winc;
        limits.binc = c.binc;
        limits.movestogo = c.movestogo;
        limits.movetime = c.movetime;
        limits.depth = c.depth;
        limits.infinite = c.infinite;
        EXPECT_DOUBLE_EQ(timeBudget(limits, mainBoard.pos.side), c.budget)
            << c.wtime << " " << c.movetime;
    }
    resetLimits();
    EXPECT_EQ(limits.post, 1);
    EXPECT_EQ(limits.wtime, -1);
    EXPECT_EQ(limits.movetime, -1);
    EXPECT_EQ(limits.stopTime, -1);
}

TEST_F(Search, AllotmentPrintsTheFormulaAndNeverOverstepsTheClock) {
    // A fixed move time is spent up to the safety margin; the line shows the
    // formula all the same.
    struct Case {
        const char* go;  // fields set below
        double wtime, winc, movestogo, movetime;
        const char* printed;
        double used;
    } cases[] = {
        {"wtime 60000", 60000, -1, -1, -1, "\nallocated 1999\n", 1999},
        {"movetime 1000", -1, -1, -1, 1000, "\nallocated 800\n", 950},  // up to the margin
        {"movetime 100", -1, -1, -1, 100, "\nallocated -100\n", 50},
        {"movetime 50", -1, -1, -1, 50, "\nallocated -150\n", 25},
        {"wtime 150 movestogo 5", 150, -1, 5, -1, "\nallocated -970\n", 100},
        {"wtime 100 winc 1000", 100, 1000, -1, -1, "\nallocated 1003.33\n", 50},
        {"wtime 60000 movestogo 1", 60000, -1, 1, -1, "\nallocated 59000\n", 59000},
    };
    for (const auto& c : cases) {
        SetUp();
        limits.wtime = c.wtime;
        limits.btime = c.wtime;
        limits.winc = c.winc;
        limits.binc = c.winc;
        limits.movestogo = c.movestogo;
        limits.movetime = c.movetime;
        limits.nodes = 1;  // end the search at the first node check
        const std::string out = uciCalc(startFen);
        EXPECT_EQ(out.substr(0, std::string(c.printed).size()), c.printed) << c.go;
        EXPECT_DOUBLE_EQ(limits.stopTime - limits.startTime, c.used) << c.go;
    }
}

TEST_F(Search, BookMovesArePlayedWithoutSearching) {
    ASSERT_TRUE(readFen(startFen));
    testing::internal::CaptureStdout();
    EXPECT_EQ(bookProbe(), -1);  // the book is empty unless filled
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The most frequent playable entry of the position's key; an entry that
    // is no move here, or of another key, is passed over.
    const HashKey key = mainBoard.pos.hashkey;
    book = {{key.first, key.second, "e2e4", 5},
            {key.first, key.second, "e2e5", 9},
            {key.first, key.second, "d2d4", 7},
            {key.first ^ 1, key.second, "b2b4", 8}};
    limits.depth = 3;
    testing::internal::CaptureStdout();
    calc();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nallocated 1.28e+08\n\n book hit, freq 7\n");
    EXPECT_EQ(classicNodes(), 0);
    EXPECT_STREQ(moveToText(mainBoard.history[0].move), "d2d4");

    // An endless search, or one without the book, searches.
    for (int noBook : {0, 1}) {
        SetUp();
        ASSERT_TRUE(readFen(startFen));
        limits.depth = 2;
        if (noBook)
            ownBook = 0;
        else
            limits.infinite = 1;
        startClock();
        think();
        EXPECT_GT(classicNodes(), 0);
    }
    book.clear();
}

// Transposition table. Two keys that differ by numelem share a slot.
class Table : public Search {
protected:
    void SetUp() override {
        Search::SetUp();
        ASSERT_TRUE(readFen(startFen));
    }
    static void atKey(std::uint64_t k) {
        mainBoard.pos.hashkey.first = static_cast<std::uint32_t>(k);
        mainBoard.pos.hashkey.second = static_cast<std::uint32_t>(k >> 32);
    }
};

TEST_F(Table, DepthPreferredReplacement) {
    const std::uint64_t a = 0x123456789abcdefull;
    const std::uint64_t b = a + static_cast<std::uint64_t>(numelem);
    struct Case {
        int oldDepth, newDepth;
        bool replaced;
    } cases[] = {{5, 3, false}, {5, 5, true}, {5, 6, true}, {0, 0, true}};
    for (const auto& c : cases) {
        clearHash();
        atKey(a);
        hashStore(c.oldDepth, 11, 1, 0x1234, HASH_EXACT);
        atKey(b);
        hashStore(c.newDepth, 22, 0, 0x4321, HASH_LOWER);
        const HashEntry& e = hashSlot();
        EXPECT_EQ(e.keyFirst == static_cast<std::uint32_t>(b), c.replaced) << c.oldDepth;
        EXPECT_EQ(e.score, c.replaced ? 22 : 11);
    }
    // After clearing, any slot takes a store of depth 0.
    atKey(a);
    hashStore(30, 1, 1, 1, HASH_EXACT);
    clearHash();
    hashStore(0, 7, 1, 2, HASH_UPPER);
    EXPECT_EQ(hashSlot().score, 7);
}

// Clearing zeroes every byte, whatever the system does with handed-back
// pages (a C library whose madvise reports success and does nothing left
// every entry in place). The table here is many pages and a part of one.
TEST_F(Table, ClearingZeroesEveryByte) {
    const std::size_t bytes = static_cast<std::size_t>(numelem) * sizeof(HashEntry);
    ASSERT_GT(bytes, 3u * 4096u);
    auto* raw = reinterpret_cast<unsigned char*>(thash);
    std::memset(raw, 0xa5, bytes);
    clearHash();
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonzero += raw[i] != 0;
    EXPECT_EQ(nonzero, 0u);
}

TEST_F(Table, ProbeGivesTheMoveAlwaysAndTheBoundWhenDeepEnough) {
    atKey(0xfeedfacecafebeefull);
    hashStore(3, -42, 0, 0x2a2a, HASH_UPPER);
    struct Case {
        int depth;  // 1/64 ply
        int usable;
    } cases[] = {{3 * 64, 1}, {3 * 64 + 63, 1}, {4 * 64, 0}, {0, 1}};
    for (const auto& c : cases) {
        const HashProbe p = hashProbe(c.depth);
        EXPECT_EQ(p.move, 0x2a2au);
        EXPECT_EQ(p.usable, c.usable) << c.depth;
        if (c.usable) {
            EXPECT_EQ(p.flag, HASH_UPPER);
            EXPECT_EQ(p.score, -42);
            EXPECT_EQ(p.nullOK, 0);
        }
    }
    atKey(0xfeedfacecafebeefull + 1);
    EXPECT_EQ(hashProbe(0).move, 0u);
}

TEST_F(Table, SlotIsTheKeyModuloTheEntryCount) {
    for (int megabytes : {16, 4, 1, 0}) {  // 0: no table to be had, the fallback
        numelem = megabytes;
        testing::internal::CaptureStdout();
        if (megabytes == 0) freeHash();
        initHash();
        testing::internal::GetCapturedStdout();
        const auto n = static_cast<std::uint64_t>(numelem);
        std::uint64_t k = 0x9e3779b97f4a7c15ull;
        for (int i = 0; i < 100000; ++i) {
            k ^= k << 13, k ^= k >> 7, k ^= k << 17;
            ASSERT_EQ(slotIndex(k), k % n) << k << " mod " << n;
        }
        for (std::uint64_t edge : {std::uint64_t{0}, n - 1, n, n + 1, ~std::uint64_t{0},
                                   ~std::uint64_t{0} - n, (~std::uint64_t{0} / n) * n})
            ASSERT_EQ(slotIndex(edge), edge % n) << edge << " mod " << n;
    }
    numelem = 16;
    testing::internal::CaptureStdout();
    initHash();
    testing::internal::GetCapturedStdout();
}

TEST_F(Table, SizeReportAndFailedAllocations) {
    struct Case {
        int megabytes;
        const char* report;
    } cases[] = {
        {16, "\nnumelem = 666666\nHash size 16000 kB\n"},
        {4, "\nnumelem = 166666\nHash size 3999.98 kB\n"},
    };
    for (const auto& c : cases) {
        numelem = c.megabytes;
        testing::internal::CaptureStdout();
        initHash();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report);
    }
    // Beyond physical memory (counted in 64 bits): the table in place stays.
    const long long physicalMb =
        static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1000000;
    for (long long mb : {2 * physicalMb, 2147483647ll}) {
        HashEntry* before = thash;
        numelem = static_cast<int>(mb < 2147483647ll ? mb : 2147483647ll);
        testing::internal::CaptureStdout();
        initHash();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, 11), "\nnumelem = ");
        EXPECT_NE(out.find("\nerror assigning thash"), std::string::npos) << out;
        EXPECT_EQ(thash, before);
        EXPECT_EQ(numelem, 166666);
    }
    // Nothing in place and nothing to be had: the search still gets a table.
    freeHash();
    numelem = 0;
    testing::internal::CaptureStdout();
    initHash();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nerror assigning thash"), std::string::npos);
    EXPECT_NE(thash, nullptr);
    EXPECT_GT(numelem, 0);
    // Back to the usual table for the other tests.
    numelem = 16;
    testing::internal::CaptureStdout();
    initHash();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(numelem, 666666);
}

// Killers and move ordering at ply 0 of the start position.
class Ordering : public Search {
protected:
    void SetUp() override {
        Search::SetUp();
        ASSERT_TRUE(readFen(startFen));
        clearKillers();
    }
    static MoveScore move(const char* text) {
        generateMoves();
        for (int i = firstIndex[0]; i < firstIndex[1]; ++i)
            if (std::string(moveToText(moveStack[i].move)) == text) return moveStack[i];
        ADD_FAILURE() << text;
        return noMove;
    }
    static int scoreOf(const char* text) {
        for (int i = firstIndex[0]; i < firstIndex[1]; ++i)
            if (std::string(moveToText(moveStack[i].move)) == text) return moveStack[i].score;
        return -1;
    }
};

TEST_F(Ordering, StoreKillerShiftsBySlotScores) {
    const MoveScore a = move("e2e4"), b = move("d2d4"), c = move("g2g3"), d = move("a2a3");
    struct Step {
        int score;
        MoveScore move;
        MoveScore k1, k2, k3;
        int s1, s2;
    } steps[] = {
        {50, a, a, noMove, noMove, 50, -10000},  // above slot 1
        {40, b, a, b, noMove, 50, 40},           // above slot 2 only
        {50, c, a, c, b, 50, 50},                // equal to slot 1, above slot 2
        {10, d, a, d, b, 50, 50},                // above neither: slot 2 overwritten
        {60, a, a, a, d, 60, 50},                // a move may hold two slots
    };
    for (const auto& s : steps) {
        storeKiller(s.score, s.move);
        EXPECT_EQ(killer1[0].move, s.k1.move) << s.score;
        EXPECT_EQ(killer2[0].move, s.k2.move) << s.score;
        EXPECT_EQ(killer3[0].move, s.k3.move) << s.score;
        EXPECT_EQ(killerScore1[0], s.s1);
        EXPECT_EQ(killerScore2[0], s.s2);
    }
}

TEST_F(Ordering, OneBonusPerMoveFirstRuleWins) {
    const MoveScore e4 = move("e2e4"), d4 = move("d2d4"), c4 = move("c2c4"), f3 = move("e1f3");
    killer1[0] = e4;
    killer2[0] = d4;
    killer3[0] = c4;
    mateKiller[0] = f3;
    followPv = 0;
    const int base = move("e2e4").score, baseD4 = scoreOf("d2d4"), baseC4 = scoreOf("c2c4");
    orderMoves(e4);  // the hash move is also killer 1
    EXPECT_EQ(scoreOf("e2e4"), 10000000);
    EXPECT_EQ(scoreOf("d2d4"), baseD4 + 19000);
    EXPECT_EQ(scoreOf("c2c4"), baseC4 + 18000);
    EXPECT_EQ(scoreOf("e1f3"), 10000000);
    EXPECT_NE(base, 10000000);

    // The previous line's move while followPv is set; followPv drops when
    // the list lacks it.
    move("e2e4");
    pv[0][0] = d4;
    followPv = 1;
    orderMoves(noMove);
    EXPECT_EQ(scoreOf("d2d4"), 10000000);
    EXPECT_EQ(followPv, 1);
    pv[0][0] = MoveScore{makeMoveWord(squareOf(4, 3), squareOf(4, 4), flagQuiet), 0};
    move("e2e4");
    orderMoves(noMove);
    EXPECT_EQ(followPv, 0);
}

TEST(EloScale, BudgetRisesWithoutJumpsAndTheRandomPickStaysBelow1400) {
    // Each Elo step adds nodes, never more than 1 % (a wrong segment at a
    // point of the curve would jump); settings beyond the range clamp; the
    // choice among near-best lines widens only below 1400.
    double previous = eloSkill(minElo).nodes;
    for (int elo = minElo + 1; elo <= maxElo; ++elo) {
        SCOPED_TRACE(elo);
        const Skill s = eloSkill(elo);
        EXPECT_GT(s.nodes, previous);
        EXPECT_LT(s.nodes, previous * 1.01);
        previous = s.nodes;
        if (elo >= 1400) {
            EXPECT_EQ(s.lines, 1);
            EXPECT_EQ(s.margin, 0);
        } else {
            EXPECT_GT(s.lines, 1);
            EXPECT_GT(s.margin, eloSkill(elo + 1).margin);
        }
    }
    EXPECT_GT(eloSkill(minElo).nodes, 50);  // even the weakest searches a little
    EXPECT_EQ(eloSkill(minElo - 500).nodes, eloSkill(minElo).nodes);
    EXPECT_EQ(eloSkill(maxElo + 500).nodes, eloSkill(maxElo).nodes);
}

}  // namespace
