// The strong style through the engine binary under UCI: the limits of "go"
// (depth, nodes, movetime, clocks), "stop", "ponderhit", an infinite search
// that has nothing left to search, draws by material and mate distances.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "protocol_test_helpers.h"

namespace {

using prototest::fieldValues;
using prototest::moveAfter;
using prototest::multiPvLines;
using prototest::playedMove;
using prototest::session;
using prototest::Session;
using prototest::writeFile;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A session in the strong style, past the first answer.
struct StrongSession : Session {
    StrongSession() {
        send("uci\nsetoption name Style value Strong\nisready\n");
        until("readyok\n");
    }
};

TEST(StrongUci, GoDepthReportsEachIterationAndPlaysAMove) {
    StrongSession s;
    s.send("position startpos moves e2e4\ngo depth 7\n");
    const std::string out = s.lineWith("\nbestmove ");
    const auto depths = fieldValues(out, "depth");
    ASSERT_EQ(depths.size(), 7u) << out;
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(depths[d - 1], d);
    const std::string move = playedMove(out);
    ASSERT_EQ(move.size(), 4u) << out;
    EXPECT_TRUE(move[1] == '7' || move[1] == '8') << move;  // black's
    s.send("quit\n");
    s.end();
}

// The node counts of xboard thinking lines ("ply score time nodes pv").
std::vector<long> xboardNodes(const std::string& out) {
    std::vector<long> values;
    const std::regex pattern("\n *[0-9]+ +-?[0-9]+ +[0-9]+ +([0-9]+) ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern);
         it != std::sregex_iterator(); ++it)
        values.push_back(std::atol((*it)[1].str().c_str()));
    return values;
}

TEST(StrongStyle, ChosenByUciOptionXboardOptionAndTarnIniAlike) {
    // The same fixed-depth search of the same position, node for node,
    // whichever way the style was chosen; the classic one differs. The
    // search is short, within the 2048 nodes between two looks at the input,
    // so that the ping sent after go is read when it is over (a ping read
    // during a search would end it early).
    const std::string fen = "r1b1kb1r/pp1ppppp/2n2n2/q1p5/4P3/2NP1N2/PPP2PPP/R1BQKB1R w KQkq - 0 5";
    const std::string xboardSearch = "new\nforce\nsetboard " + fen + "\nsd 4\npost\ngo\nping 1\n";
    StrongSession uci;
    uci.send("position fen " + fen + "\ngo depth 4\n");
    const std::vector<long> uciNodes = fieldValues(uci.lineWith("\nbestmove "), "nodes");
    uci.send("quit\n");
    uci.end();
    ASSERT_EQ(uciNodes.size(), 4u);

    const std::vector<long> byOption =
        xboardNodes(session("xboard\nprotover 2\noption Style=Strong\n" + xboardSearch + "quit\n"));
    std::string dir = makeScratchDir();
    writeFile(dir + "/Tarn.ini", "16\r\nStyle=Strong\r\n");
    const std::vector<long> byIni = xboardNodes(session("xboard\n" + xboardSearch + "quit\n", dir));
    dir = makeScratchDir();
    writeFile(dir + "/Tarn.ini", "16\n");
    const std::vector<long> classic =
        xboardNodes(session("xboard\n" + xboardSearch + "quit\n", dir));
    EXPECT_EQ(byOption, uciNodes);
    EXPECT_EQ(byIni, uciNodes);
    EXPECT_FALSE(classic.empty());
    EXPECT_NE(classic, uciNodes);
}

TEST(StrongStyle, MultiPvSearchMovesAndMateScores) {
    StrongSession s;
    // Three lines a depth, distinct moves, best first.
    s.send("setoption name MultiPV value 3\nposition startpos\ngo depth 5\n");
    std::string out = s.lineWith("\nbestmove ");
    const auto [scores, moves] = multiPvLines(out, 5);
    ASSERT_EQ(moves.size(), 3u) << out;
    EXPECT_NE(moves[0], moves[1]);
    EXPECT_NE(moves[1], moves[2]);
    EXPECT_NE(moves[0], moves[2]);
    EXPECT_GE(scores[0], scores[1]);
    EXPECT_GE(scores[1], scores[2]);
    EXPECT_EQ(playedMove(out), moves[0]);

    // Only the listed root moves; a mate in 1 is "score mate 1" and ends a
    // timed search at once.
    s.send("setoption name MultiPV value 1\nposition startpos\ngo depth 4 searchmoves a2a3 h2h3\n");
    const std::string only = playedMove(s.lineWith("\nbestmove "));
    EXPECT_TRUE(only == "a2a3" || only == "h2h3") << only;
    s.send("position fen 7K/8/8/8/8/2N5/8/k7 w - - 0 1\ngo wtime 60000 btime 60000\n");
    out = s.lineWith("\nbestmove ");
    EXPECT_NE(out.find("score mate 1 "), std::string::npos) << out;
    EXPECT_EQ(playedMove(out), "c3b2");
    const auto times = fieldValues(out, "time");
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.back(), 1000) << out;
    s.send("quit\n");
    s.end();
}

TEST(StrongUci, GoNodesStopsAtTheNextCheckPastTheLimit) {
    StrongSession s;
    s.send("position startpos\ngo nodes 20000\n");
    const std::string out = s.lineWith("\nbestmove ");
    const auto counts = fieldValues(out, "nodes");
    ASSERT_FALSE(counts.empty()) << out;
    // Iterations that ended before the limit; the check every 2048 nodes
    // stops the one that passes it.
    EXPECT_LT(counts.back(), 20000 + 2048) << out;
    EXPECT_NE(playedMove(out), "0000");
    s.send("quit\n");
    s.end();
}

TEST(StrongUci, MoveTimeAndClocksBoundTheSearch) {
    struct Case {
        const char* go;
        long most;  // ms any thinking line may report
    } cases[] = {
        {"go movetime 300\n", 300},
        {"go wtime 2000 btime 2000\n", 1000},
        {"go wtime 200 btime 200 winc 50 binc 50\n", 250},  // within the clock
    };
    for (const auto& c : cases) {
        StrongSession s;
        s.send(std::string("position startpos\n") + c.go);
        const std::string out = s.lineWith("\nbestmove ");
        for (long t : fieldValues(out, "time")) EXPECT_LE(t, c.most) << c.go << out;
        EXPECT_NE(playedMove(out), "0000") << c.go;
        s.send("quit\n");
        s.end();
    }
}

TEST(StrongUci, StopEndsAnInfiniteSearchWithAMove) {
    StrongSession s;
    s.send("position startpos\ngo infinite\n");
    s.until("info depth 3 ");
    s.send("stop\n");
    const std::string out = s.lineWith("\nbestmove ");
    EXPECT_NE(out.find(" had an interrupt stop\n"), std::string::npos) << out;
    EXPECT_NE(playedMove(out), "0000");
    s.send("quit\n");
    s.end();
}

TEST(StrongUci, PonderhitTurnsThePonderSearchIntoATimedOne) {
    StrongSession s;
    s.send("position startpos\ngo ponder wtime 1000 btime 1000\n");
    const std::string before = s.until("info depth 3 ");
    pause(400);  // a timed search would have ended by now
    s.send("ponderhit\n");
    const std::string out = s.lineWith("\nbestmove ");
    EXPECT_EQ(before.find("bestmove"), std::string::npos) << before;
    EXPECT_NE(out.find(" had a phit\n"), std::string::npos) << out;
    EXPECT_LT(out.find(" had a phit\n"), out.find("\nbestmove ")) << out;
    s.send("quit\n");
    s.end();
}

// The scores of the thinking lines in out: "cp N" or "mate N".
std::vector<std::string> scoresOf(const std::string& out) {
    std::vector<std::string> scores;
    const std::regex pattern("info depth [0-9]+ .*? score ((cp|mate) -?[0-9]+) ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern);
         it != std::sregex_iterator(); ++it)
        scores.push_back((*it)[1].str());
    return scores;
}

TEST(StrongUci, OnlyTheRoyalPiecesLeftIsADrawByMaterial) {
    // With either evaluation: bare royal pieces score 0 and even "go depth
    // 200" answers at once; a capture that leaves them is worth 0 too.
    struct Case {
        const char* fen;
        const char* depth;
        const char* move;  // "" for any
    } cases[] = {
        {"k7/8/8/8/8/8/8/4K3 w - - 0 1", "200", ""},
        {"8/8/3k4/8/8/8/8/7K b - - 0 1", "200", ""},
        {"k7/8/8/8/8/8/2n5/4K3 w - - 0 1", "12", "e1c2"},
    };
    for (const char* nnue : {"true", "false"}) {
        StrongSession s;
        s.send(std::string("setoption name Use NNUE value ") + nnue + "\n");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fen) + " NNUE " + nnue);
            s.send(std::string("position fen ") + c.fen + "\ngo depth " + c.depth + "\n");
            const std::string out = s.lineWith("\nbestmove ");
            const auto scores = scoresOf(out);
            ASSERT_FALSE(scores.empty()) << out;
            if (*c.move) {
                EXPECT_EQ(playedMove(out), c.move) << out;
                EXPECT_EQ(scores.back(), "cp 0") << out;
            } else {
                for (const std::string& score : scores) EXPECT_EQ(score, "cp 0") << out;
            }
        }
        s.send("quit\n");
        s.end();
    }
}

TEST(StrongUci, AReportedMateIsTheShortest) {
    // The shortest mates, as Fairy-Stockfish finds them, with either
    // evaluation: quiet mates in 1 after the only evasion (a bishop uncovers
    // the queen), quiet first moves, a promotion race, a defence that only
    // delays.
    struct Case {
        const char* fen;
        const char* mate;  // the score of the last iteration
    } cases[] = {
        {"r1m3r1/6mp/P2kB1pb/1Pp1Qp2/6Pq/R1P4P/M4P1K/B4MR1 b - - 2 29", "mate -1"},
        {"6Q1/4M3/3m4/1P1p4/p7/K7/3k4/5R2 w - - 1 1", "mate 2"},
        {"1Q3b2/2P5/8/6k1/8/p5P1/P4M2/6K1 w - - 0 1", "mate 2"},
        {"3r4/3m4/p1p5/P1Pk4/8/7K/5r2/8 b - - 13 1", "mate 3"},
        {"1r4r1/5R2/4P3/R7/1kp3m1/5P2/3M1M2/5K2 w - - 0 1", "mate 3"},
        {"8/4P3/3R4/2k2K2/8/6P1/8/8 b - - 0 1", "mate -3"},
        {"6Q1/4M3/3m4/1P1p4/p7/Kk6/8/5R2 b - - 0 1", "mate -3"},
    };
    for (const char* nnue : {"true", "false"}) {
        StrongSession s;
        s.send(std::string("setoption name Use NNUE value ") + nnue + "\n");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fen) + " NNUE " + nnue);
            s.send(std::string("ucinewgame\nposition fen ") + c.fen + "\ngo depth 12\n");
            const std::string out = s.lineWith("\nbestmove ");
            const auto scores = scoresOf(out);
            ASSERT_EQ(scores.size(), 12u) << out;
            EXPECT_EQ(scores.back(), c.mate) << out;
        }
        // The mate in 1 after the evasion from the second iteration on (the
        // first, all quiescence, sees a longer one).
        s.send(std::string("ucinewgame\nposition fen ") + cases[0].fen + "\ngo depth 6\n");
        const std::string out = s.lineWith("\nbestmove ");
        const auto scores = scoresOf(out);
        ASSERT_EQ(scores.size(), 6u) << out;
        for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_EQ(scores[i], "mate -1") << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(StrongUci, AnInfiniteSearchThatIsDoneWaitsForStop) {
    // Mate in one: the iterations reach the deepest one at once.
    StrongSession s;
    s.send("position fen 7K/8/8/8/8/2N5/8/k7 w - - 0 1\ngo infinite\n");
    s.until("info depth 112 ");
    s.send("isready\n");
    const std::string waiting = s.until("readyok\n");
    EXPECT_EQ(waiting.find("bestmove"), std::string::npos) << waiting;
    s.send("stop\n");
    EXPECT_EQ(moveAfter(s.lineWith("\nbestmove "), "\nbestmove "), "c3b2");
    s.send("quit\n");
    s.end();
}

}  // namespace

namespace {

// A session in the style named (Classic or Strong), past the first answer.
struct StyleSession : Session {
    explicit StyleSession(const std::string& style) {
        send("uci\nsetoption name Style value " + style + "\nisready\n");
        until("readyok\n");
    }
};

TEST(BothStyles, AMateOnTheHundredthHalfMoveIsAMate) {
    // The halfmove clock at 99: d2g5 mates, and the fifty-move rule draws
    // only a game that a mate has not ended.
    for (const std::string style : {"Classic", "Strong"}) {
        SCOPED_TRACE(style);
        StyleSession s(style);
        s.send(
            "position fen r5mr/pm3pbp/2p3p1/1p1pp2k/q1PBP1b1/PP1P2PP/3Q1PB1/RM2KM1R w KQ - 99 60\n"
            "go depth 6\n");
        const std::string out = s.lineWith("\nbestmove ");
        EXPECT_EQ(playedMove(out), "d2g5") << out;
        EXPECT_NE(out.find(" score mate 1 "), std::string::npos) << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(BothStyles, ADepthBelowOneAnswersAtOnceWithTheSameLegalMove) {
    // "go depth 0", "go depth -2" (UCI) and "sd 0" (xboard): no iteration,
    // the first legal move, in either style.
    const std::string fen = "r1b1kb1r/pp1ppppp/2n2n2/q1p5/4P3/2NP1N2/PPP2PPP/R1BQKB1R w KQkq - 0 5";
    std::vector<std::string> answers;
    for (const std::string style : {"Classic", "Strong"}) {
        SCOPED_TRACE(style);
        StyleSession s(style);
        for (const std::string depth : {"0", "-2"}) {
            s.send("position fen " + fen + "\ngo depth " + depth + "\n");
            const std::string out = s.lineWith("\nbestmove ");
            EXPECT_EQ(out.find("info depth"), std::string::npos) << out;
            answers.push_back(playedMove(out));
        }
        s.send("quit\n");
        s.end();
        const std::string xboardOut =
            session("xboard\nprotover 2\noption Style=" + style + "\nnew\nforce\nsetboard " + fen +
                    "\nsd 0\ngo\nquit\n");
        answers.push_back(moveAfter(xboardOut, "\nmove "));
    }
    ASSERT_EQ(answers.size(), 6u);
    for (const std::string& a : answers) EXPECT_EQ(a, answers[0]);
    EXPECT_EQ(answers[0].size(), 4u) << answers[0];
}

}  // namespace

// The row that plays is chosen from Style and UCI_LimitStrength in one
// place: at a set Elo the strong search plays, and then its time budget, the
// nodes "stat01" reports during an analysis and the node limit of "go" are
// the strong row's, whichever style is set.
TEST(PlayingStyle, StyleAndStrengthLimitChooseOneRowForEveryReader) {
    struct Case {
        const char* style;
        const char* limit;
        bool strongPlays;
    };
    const Case cases[] = {{"Classic", "false", false},
                          {"Strong", "false", true},
                          {"Classic", "true", true},
                          {"Strong", "true", true}};
    const std::string fen = "rmbqkb1r/pppp1ppp/5m2/4p3/4P3/5M2/PPPP1PPP/RMBQKB1R w KQkq - 2 3";
    std::string budgets[2];  // by whether the strong row plays
    for (const Case& c : cases) {
        const std::string set = std::string("setoption name Style value ") + c.style +
                                "\nsetoption name UCI_LimitStrength value " + c.limit +
                                "\nsetoption name UCI_Elo value 2600\n";
        Session s;
        s.send("uci\n" + set + "position fen " + fen + "\ngo wtime 60000 btime 60000\n");
        std::string out = s.lineWith("\nbestmove ");
        const std::string budget = moveAfter(out, "\nallocated ");
        ASSERT_FALSE(budget.empty()) << out;
        std::string& expected = budgets[c.strongPlays];
        if (expected.empty()) expected = budget;
        EXPECT_EQ(budget, expected) << c.style << " " << c.limit;
        // A node limit below the Elo's budget ends the search at the next
        // check past it.
        s.send("position fen " + fen + "\ngo nodes 3000\n");
        out = s.lineWith("\nbestmove ");
        const auto counts = fieldValues(out, "nodes");
        ASSERT_FALSE(counts.empty()) << out;
        EXPECT_LT(counts.back(), 3000 + 2048) << c.style << " " << c.limit << "\n" << out;
        s.send("quit\n");
        s.end();

        // xboard: the nodes of the analysis that runs.
        const std::string xbSet =
            std::string("option Style=") + c.style +
            "\noption UCI_LimitStrength=" + (std::string(c.limit) == "true" ? "1" : "0") + "\n";
        Session x;
        x.send("xboard\nprotover 2\n" + xbSet + "setboard " + fen + "\npost\nanalyze\n");
        x.until("\n");
        pause(300);
        x.send(".\n");
        const std::string stat = x.lineWith("stat01: ");
        const std::size_t at = stat.find("stat01: ");
        long centis = 0, nodes = 0;
        ASSERT_EQ(std::sscanf(stat.c_str() + at, "stat01: %ld %ld", &centis, &nodes), 2) << stat;
        EXPECT_GT(nodes, 0) << c.style << " " << c.limit << "\n" << stat;
        x.send("exit\nquit\n");
        x.end();
    }
    EXPECT_NE(budgets[0], budgets[1]);
}
