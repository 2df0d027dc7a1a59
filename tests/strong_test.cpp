// The strong style in process: tactics at fixed depth, legal moves over many
// self-play games, a style switch that starts afresh, the table of tunable
// numbers, and the time allotment. (Through the binary: strong_test_uci.cpp.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/tables.h"
#include "board/usermove.h"
#include "classic/search.h"
#include "fen_helpers.h"
#include "in_process_engine.h"
#include "protocol/options.h"
#include "protocol/session.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "strong/eval.h"
#include "strong/order.h"
#include "strong/params.h"
#include "strong/search.h"
#include "strong/time.h"

namespace {

class Strong : public testing::Test {
protected:
    // Started as the engine starts, with an empty input pipe.
    static inline int inputPipe = -1;
    static void SetUpTestSuite() { inputPipe = startEngineInProcess(); }
    // As a freshly started engine with the strong style, no output.
    void SetUp() override {
        resetEveryStyle();
        resetLimits();
        limits.post = 0;
        uciMode = 0;
        xboardMode = 0;
        searchStyle = styleStrong;
    }
    void TearDown() override {
        uciMode = 0;
        searchStyle = styleClassic;
        strongResetParams();
    }

    // A strong search of pos to depth (or to the node limit already set).
    static void searchTo(int depth) {
        limits.depth = depth;
        setSearchTimes(SearchStart::go);  // a depth limit: no time limit
        strongThink();
    }
    // The UCI output of a search of fen to depth.
    static std::string uciSearch(const char* fen, int depth) {
        EXPECT_TRUE(readFen(fen)) << fen;
        uciMode = 1;
        testing::internal::CaptureStdout();
        searchTo(depth);
        std::string out = testing::internal::GetCapturedStdout();
        uciMode = 0;
        return out;
    }
};

// The legal moves of mainBoard.pos.
std::vector<Move> legalMoves() {
    static MoveScore list[maxMovesPerList];
    const int n = generateMovesTo(mainBoard, list, false);
    std::vector<Move> legal;
    for (int i = 0; i < n; ++i) {
        if (makeMove(mainBoard, list[i].move) == 0) legal.push_back(list[i].move);
        unmakeMove(mainBoard);
    }
    return legal;
}

// The score of the last thinking line of a UCI search.
// The last score of a search's UCI output, a mate in N as the search's own
// score of it.
int lastScore(const std::string& out) {
    const std::size_t at = out.rfind("score ");
    if (at == std::string::npos) return -99999;
    if (out.compare(at, 11, "score mate ") == 0) {
        const int n = std::atoi(out.c_str() + at + 11);
        return n > 0 ? strongMate - (2 * n - 1) : -strongMate + 2 * -n;
    }
    return out.compare(at, 9, "score cp ") == 0 ? std::atoi(out.c_str() + at + 9) : -99999;
}

TEST_F(Strong, FindsTheMatesAndWinningMovesOfKnightmateTactics) {
    struct Case {
        const char* fen;
        int depth;
        const char* best;  // nullptr: any move of the score
        int atLeast;       // the root score
    } cases[] = {
        // The commoner steps next to the cornered royal piece and covers both
        // of its jumps.
        {"7K/8/8/8/8/2N5/8/k7 w - - 0 1", 2, "c3b2", strongMateBound},
        // The royal piece's own pawns take its two jumps: any check mates.
        {"7k/5p2/6p1/8/8/8/8/R3K3 w - - 0 1", 2, "a1a8", strongMateBound},
        {"r3k3/8/8/8/8/6P1/5P2/7K b - - 0 1", 2, "a8a1", strongMateBound},
        // Promotion, then a queen against the lone royal piece: mate in 3.
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", 6, "a7a8q", strongMateBound},
        // Mate in 5 with the queen against royal piece and pawns, from
        // several first moves (d1d4, d1d5, d1d8): no longer mate.
        {"6k1/5ppp/8/8/8/8/8/3QK3 w - - 0 1", 12, nullptr, strongMate - 9},
        // The rook takes the queen it faces, into a won ending (the rook
        // alone would not win: royal knight and rook against royal knight
        // is a draw).
        {"4k3/8/8/3q4/8/8/3R4/Q3K3 w - - 0 1", 6, "d2d5", 300},
    };
    // With the hand-written evaluation and with the network in the binary.
    for (const int useNnue : {0, 1}) {
        for (const auto& c : cases) {
            SetUp();
            strongUseNnue = useNnue;
            const std::string out = uciSearch(c.fen, c.depth);
            strongUseNnue = 0;
            if (c.best) {
                EXPECT_STREQ(moveToText(searchState.bestMove.move), c.best)
                    << c.fen << " " << useNnue;
            }
            EXPECT_GE(lastScore(out), c.atLeast) << c.fen << " " << useNnue << "\n" << out;
        }
    }
}

TEST_F(Strong, SelfPlayGamesPlayOnlyLegalMovesAndLeaveThePositionAsItWas) {
    // 50 games from the start after 6 random plies (a fixed sequence), each
    // move a search of depth 1 to 5, or up to a node limit (stopped inside
    // an iteration), at most 160 plies.
    std::uint32_t seed = 20261222;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int moves = 0;
    for (int game = 0; game < 50; ++game) {
        ASSERT_TRUE(readFen(startFen));
        strongResetSearchState();
        for (int i = 0; i < 6; ++i) {
            const auto legal = legalMoves();
            ASSERT_FALSE(legal.empty());
            makeMove(mainBoard, legal[next(static_cast<std::uint32_t>(legal.size()))]);
        }
        for (int ply = 0; ply < 160 && mainBoard.pos.fifty < 100; ++ply) {
            const auto legal = legalMoves();
            if (legal.empty()) break;  // mate or stalemate
            trimHistory(mainBoard);
            const HashKey key = mainBoard.pos.hashkey;
            const int top = mainBoard.pos.histTop;
            resetLimits();
            limits.post = 0;
            if (ply % 7 == 6) limits.nodes = 3000;
            searchTo(limits.nodes > 0 ? -1 : 1 + static_cast<int>(next(5)));
            ASSERT_TRUE(mainBoard.pos.hashkey == key && mainBoard.pos.histTop == top &&
                        positionIsValid(mainBoard))
                << "game " << game << " ply " << ply;
            ASSERT_NE(std::find(legal.begin(), legal.end(), searchState.bestMove.move), legal.end())
                << "game " << game << " ply " << ply << ": "
                << moveToText(searchState.bestMove.move);
            makeMove(mainBoard, searchState.bestMove.move);
            ++moves;
        }
    }
    EXPECT_GT(moves, 2000);
}

TEST_F(Strong, GivesCheckAgreesWithPlayingTheMove) {
    // Every legal move of the positions of random games, and of
    // positions built for discovered checks, promotions, castling and
    // en passant.
    const char* fens[] = {
        "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",     // d2 pawn pinned, not checking
        "4k3/4r3/8/8/4N3/8/8/4K3 w - - 0 1",     // commoner on a line
        "8/8/8/3k4/8/3P4/2B1R3/3QK3 w - - 0 1",  // sliders behind pieces
        "2k5/P7/8/8/8/8/8/4K3 w - - 0 1",        // promotions on its rank
        "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",      // castling rooks
        "8/8/8/k1pP3R/8/8/8/4K3 w - c6 0 1",     // en passant opens the rank
    };
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    static MoveScore list[maxMovesPerList];
    int tested = 0;
    auto checkAll = [&](const char* where) {
        const int n = generateMovesTo(mainBoard, list, false);
        for (int i = 0; i < n; ++i) {
            const Move m = list[i].move;
            const bool predicted = strongGivesCheck(mainBoard, m);
            const bool illegal = makeMove(mainBoard, m);
            const bool played = squareAttacked(
                mainBoard, mainBoard.pos.kingSquare[mainBoard.pos.side], mainBoard.pos.side ^ 1);
            unmakeMove(mainBoard);
            if (illegal) continue;  // then it does not matter
            ASSERT_EQ(predicted, played) << moveToText(m) << " in " << where;
            ++tested;
        }
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(readFen(fen)) << fen;
        checkAll(fen);
    }
    for (int game = 0; game < 20; ++game) {
        ASSERT_TRUE(readFen(startFen));
        for (int ply = 0; ply < 120; ++ply) {
            checkAll("a random game");
            const auto legal = legalMoves();
            if (legal.empty()) break;
            makeMove(mainBoard, legal[next(static_cast<std::uint32_t>(legal.size()))]);
        }
    }
    EXPECT_GT(tested, 50000);
}

TEST_F(Strong, EvaluationIsTheSameForEitherColour) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rn1qk1r1/pbpp1pnp/4p3/1p4p1/P1P1P3/3K1PP1/1P1PQ1BP/RNB3bR w - - 2 11",
        "1nb1k2r/r2p2n1/2q5/1p2P1p1/1PPPP1P1/7p/NbK2N1R/3Q1B2 b k - 0 21",
        "r1b3R1/n7/p2p3r/1ppP1p1k/7q/1PP5/N2K2B1/Q7 w - - 0 28",
        "8/1R1k4/8/4P2p/7P/N7/3r4/2n3K1 b - - 4 54",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    };
    for (int terms : {evalTermsDefault, evalTermsAll}) {
        strongEvalTerms = terms;
        for (const char* fen : fens) {
            ASSERT_TRUE(readFen(fen)) << fen;
            const int score = strongEvaluate(mainBoard);
            const std::string other = mirrorFen(fen);
            ASSERT_TRUE(readFen(other.c_str())) << other;
            EXPECT_EQ(strongEvaluate(mainBoard), score)
                << fen << " / " << other << " terms " << terms;
        }
    }
    strongEvalTerms = evalTermsDefault;
}

TEST_F(Strong, HandWrittenEvaluationOfBareRoyalPiecesIsZero) {
    // A draw by material, whoever moves; the tuner's trace holds no term.
    for (const char* fen : {"k7/8/8/8/8/8/8/4K3 w - - 0 1", "k7/8/8/8/8/8/8/4K3 b - - 0 1"}) {
        ASSERT_TRUE(readFen(fen)) << fen;
        EXPECT_EQ(strongEvaluate(mainBoard), 0) << fen;
        static StrongEvalTrace trace;
        EXPECT_EQ(strongEvaluateTraced(mainBoard, trace), 0) << fen;
        EXPECT_EQ(trace.count, 0) << fen;
    }
}

// The exchange on a square, with the pieces that come into play behind the
// ones spent (a rook behind a rook, a queen behind a bishop, a rook behind
// the pawn an en passant capture removes) and the royal piece, which may
// take only what nothing takes back; for each colour, the board unchanged.
TEST_F(Strong, ExchangeEvaluationSeesThePiecesBehindTheSpentOnes) {
    struct Case {
        const char* fen;
        const char* move;
        int highest;  // the greatest threshold the exchange reaches
    };
    const Case cases[] = {
        {"r6k/8/8/p7/8/8/R7/R6K w - - 0 1", "a2a5", 100},      // pawn; rook, rook
        {"r6k/8/8/p7/8/8/R7/7K w - - 0 1", "a2a5", -400},      // pawn; rook
        {"k6b/8/8/4n3/8/8/1B6/Q6K w - - 0 1", "b2e5", 320},    // commoner; bishop, queen
        {"k6b/8/8/4n3/8/8/1B6/7K w - - 0 1", "b2e5", -10},     // commoner; bishop
        {"3r3k/8/8/3pP3/8/8/8/3R3K w - d6 0 1", "e5d6", 100},  // en passant; rook, rook
        {"3r3k/8/8/3pP3/8/8/8/7K w - d6 0 1", "e5d6", 0},      // en passant; rook
        {"8/1k6/8/p7/8/8/8/R6K w - - 0 1", "a1a5", -400},      // pawn; royal piece
        {"8/1k6/8/p7/8/2B5/8/R6K w - - 0 1", "a1a5", 100},     // pawn; royal piece held off
    };
    for (const Case& c : cases) {
        for (bool flip : {false, true}) {
            const std::string fen = flip ? mirrorFen(c.fen) : c.fen;
            std::string text = c.move;
            if (flip) {
                text[1] = static_cast<char>('1' + '8' - text[1]);
                text[3] = static_cast<char>('1' + '8' - text[3]);
            }
            ASSERT_TRUE(readFen(fen.c_str())) << fen;
            Move move = 0;
            ASSERT_EQ(checkUserMove(text.c_str(), move), UserMove::legal) << fen << " " << text;
            const Position before = mainBoard.pos;
            EXPECT_TRUE(strongSeeGe(mainBoard, move, c.highest)) << fen << " " << text;
            EXPECT_FALSE(strongSeeGe(mainBoard, move, c.highest + 1)) << fen << " " << text;
            EXPECT_EQ(std::memcmp(&before, &mainBoard.pos, sizeof before), 0) << fen;
        }
    }
}

// The searcher searches a board of its own, copied with the game's moves
// since the last capture or pawn move: a side far behind steers into a
// position the game has seen, a draw, and the game stays as it was.
TEST_F(Strong, ASearchSeesTheRepetitionsOfTheGameOnItsOwnBoard) {
    ASSERT_TRUE(readFen("7k/p7/8/8/8/3Q4/8/K7 w - - 0 1"));
    int promoted;
    for (const char* m : {"a1b3", "h8f7", "b3a1", "f7h8", "a1b3"})
        ASSERT_GE(parseUserMove(m, promoted), 0) << m;
    static Board before;  // 2.3 MB: not on the stack
    before = mainBoard;
    const std::string out = [] {
        uciMode = 1;
        testing::internal::CaptureStdout();
        searchTo(6);
        std::string text = testing::internal::GetCapturedStdout();
        uciMode = 0;
        return text;
    }();
    EXPECT_STREQ(moveToText(searchState.bestMove.move), "h8f7") << out;
    EXPECT_EQ(lastScore(out), 0) << out;
    EXPECT_EQ(std::memcmp(&before.pos, &mainBoard.pos, sizeof before.pos), 0);
    EXPECT_EQ(
        std::memcmp(before.history, mainBoard.history, sizeof(UndoRecord) * before.pos.histTop), 0);
}

TEST_F(Strong, AfterAStyleSwitchASearchRepeatsAFreshEnginesSearch) {
    const char* fen = "r1b3R1/n7/p2p3r/1ppP1p1k/7q/1PP5/N2K2B1/Q7 w - - 0 28";
    ASSERT_TRUE(readFen(fen));
    searchTo(9);
    const long long fresh = strongSearchedNodes();
    const Move move = searchState.bestMove.move;

    // The same search again learns from the first: its table and histories
    // are warm.
    ASSERT_TRUE(readFen(fen));
    searchTo(9);
    EXPECT_NE(strongSearchedNodes(), fresh);

    // Classic fills the table in its own layout in between; back in the
    // strong style, the search is the fresh one again.
    setOption("setoption name Style value Classic\n");
    EXPECT_EQ(searchStyle, styleClassic);
    ASSERT_TRUE(readFen(startFen));
    limits.depth = 6;
    limits.startTime = nowMs();
    limits.stopTime = limits.startTime + 128000000;
    think();
    setOption("setoption name Style value strong\n");
    EXPECT_EQ(searchStyle, styleStrong);
    ASSERT_TRUE(readFen(fen));
    searchTo(9);
    EXPECT_EQ(strongSearchedNodes(), fresh);
    EXPECT_EQ(searchState.bestMove.move, move);
}

TEST_F(Strong, TunableNumbersAreSetByNameWithinTheirRangesUnderTheStrongStyleOnly) {
    // Names are unique and defaults lie in their ranges.
    std::set<std::string> names;
    for (const StrongParam& p : strongParamTable()) {
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        EXPECT_LE(p.minValue, p.defaultValue) << p.name;
        EXPECT_LE(p.defaultValue, p.maxValue) << p.name;
        EXPECT_EQ(*p.value, p.defaultValue) << p.name;
    }
    EXPECT_TRUE(names.count("lmrDivisor") && names.count("psqt.royal.g1.mg") &&
                names.count("mobilityQueen.27.eg"));

    // Set by a setoption line, case-insensitively, clamped to the range.
    setOption("setoption name LMRDivisor value 300\n");
    EXPECT_EQ(strongParams.lmrDivisor, 300);
    setOption("setoption name lmrDivisor value 100000\n");
    EXPECT_EQ(strongParams.lmrDivisor, 500);
    EXPECT_FALSE(strongSetOption("noSuchNumber", 12, 3));
    EXPECT_TRUE(strongSetOption("lmrDivisorAndMore", 10, 400));  // the name's first 10 bytes
    EXPECT_EQ(strongParams.lmrDivisor, 400);
    setOption("setoption name lmrDivisor   value 500\n");  // the name ends before the spaces
    EXPECT_EQ(strongParams.lmrDivisor, 500);

    // An evaluation weight takes effect at once (royal pieces and a pawn:
    // the endgame weight alone counts).
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    const int before = strongEvaluate(mainBoard);
    setOption("setoption name material.pawn.eg value 150\n");
    EXPECT_EQ(strongEvaluate(mainBoard), before + 150 - strongDefaultWeights.material[kindPawn].eg);

    // Under the classic style the names mean nothing.
    searchStyle = styleClassic;
    setOption("setoption name lmrDivisor value 250\n");
    EXPECT_EQ(strongParams.lmrDivisor, 500);
}

TEST_F(Strong, TimeLimitsStayWithinTheClockAndTheSoftOneBelowTheHard) {
    struct Case {
        double own, inc, movestogo;
    } cases[] = {{10000, 100, -1}, {300, 0, -1}, {60000, 0, 1}, {5000, 2000, 3}, {20, 0, -1}};
    for (const auto& c : cases) {
        resetLimits();
        limits.wtime = limits.btime = c.own;
        limits.winc = limits.binc = c.inc;
        limits.movestogo = c.movestogo;
        const StyleTimes t = strongTimeLimits(limits, sideWhite);
        EXPECT_GT(t.soft, 0) << c.own;
        EXPECT_LE(t.soft, t.hard) << c.own;
        EXPECT_LE(t.hard, c.own / 2 + c.inc) << c.own;
    }
    resetLimits();
    limits.movetime = 700;
    EXPECT_EQ(strongTimeLimits(limits, sideBlack).hard, 700);
    limits.movetime = -1;
    limits.depth = 9;
    EXPECT_GT(strongTimeLimits(limits, sideBlack).soft, 1e7);
}

}  // namespace
