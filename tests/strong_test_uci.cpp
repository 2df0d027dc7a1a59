// The strong style through the engine binary under UCI: the limits of "go"
// (depth, nodes, movetime, clocks), "stop", "ponderhit", and an infinite
// search that has nothing left to search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "protocol_test_helpers.h"

namespace {

using prototest::moveAfter;
using prototest::Session;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A session in the strong style, past the first answer.
struct StrongSession : Session {
    StrongSession() {
        send("uci\nsetoption name Style value Strong\nisready\n");
        until("readyok\n");
    }
};

// The numbers of a field ("depth", "time", "nodes") over the thinking lines.
std::vector<long> fieldValues(const std::string& out, const std::string& field) {
    std::vector<long> values;
    const std::regex pattern("info depth [0-9]+ .*? " + field + " ([0-9]+) ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern);
         it != std::sregex_iterator(); ++it)
        values.push_back(std::atol((*it)[1].str().c_str()));
    return values;
}

TEST(StrongUci, GoDepthReportsEachIterationAndPlaysAMove) {
    StrongSession s;
    s.send("position startpos moves e2e4\ngo depth 7\n");
    const std::string out = s.lineWith("\nbestmove ");
    const auto depths = fieldValues(out, "depth");
    ASSERT_EQ(depths.size(), 7u) << out;
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(depths[d - 1], d);
    const std::string move = moveAfter(out, "\nbestmove ");
    ASSERT_EQ(move.size(), 4u) << out;
    EXPECT_TRUE(move[1] == '7' || move[1] == '8') << move;  // black's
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
    EXPECT_NE(moveAfter(out, "\nbestmove "), "0000");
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
        {"go wtime 200 btime 200 winc 50 binc 50\n", 150},
    };
    for (const auto& c : cases) {
        StrongSession s;
        s.send(std::string("position startpos\n") + c.go);
        const std::string out = s.lineWith("\nbestmove ");
        for (long t : fieldValues(out, "time")) EXPECT_LE(t, c.most) << c.go << out;
        EXPECT_NE(moveAfter(out, "\nbestmove "), "0000") << c.go;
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
    EXPECT_NE(moveAfter(out, "\nbestmove "), "0000");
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
