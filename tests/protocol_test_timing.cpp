// End-to-end tests of when the engine answers, by the wall clock. They run
// alone (no other test beside them), so that the machine's load does not
// decide them.
#include <regex>

#include "protocol_test_helpers.h"

using namespace prototest;

namespace {

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

TEST(Timing, AFixedMoveTimeIsSpentUpToTheMoveOverhead) {
    // A fixed move time is spent less the Move Overhead (50 ms unless set),
    // under UCI and xboard alike: with a large overhead the move comes well
    // inside the time, give or take the few ms the engine needs to stop.
    struct Case {
        const char* hello;  // up to the position
        const char* go;
        long long least, most;  // ms from "go" to the move
    } cases[] = {
        {"uci\nposition startpos\n", "go movetime 1000\n", 900, 1000},
        {"uci\nsetoption name Move Overhead value 1000\nposition startpos\n", "go movetime 3000\n",
         1900, 2040},
        {"xboard\nprotover 2\noption Move Overhead=1000\nnew\nst 3\n", "go\n", 1900, 2040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hello);
        Session s;
        const bool uci = std::string(c.hello).starts_with("uci");
        s.send(std::string(c.hello) + (uci ? "isready\n" : "ping 1\n"));
        s.until(uci ? "readyok\n" : "pong 1\n");
        const auto start = std::chrono::steady_clock::now();
        s.send(c.go);
        s.lineWith(uci ? "\nbestmove " : "\nmove ");
        const long long ms = msSince(start);
        EXPECT_GE(ms, c.least);
        EXPECT_LE(ms, c.most);
        s.send("quit\n");
        s.end();
    }
}

TEST(Timing, MoveNowPlaysTheBestMoveSoFar) {
    // "?" after a second of a one-minute think: the move comes within 100 ms,
    // the one of the last completed iteration.
    Session s;
    s.send("xboard\nnew\nst 60\ngo\n");
    s.until("received go\n");
    pause(1000);
    const auto sent = std::chrono::steady_clock::now();
    s.send("?\n");
    std::string out = s.lineWith("\nmove ");
    EXPECT_LT(msSince(sent), 100) << out;
    static const std::regex thinking("\n[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ([a-h][1-8][a-h][1-8])");
    std::string last;
    for (std::sregex_iterator i(out.begin(), out.end(), thinking), e; i != e; ++i)
        last = (*i)[1].str();
    EXPECT_EQ(moveAfter(out, "\nmove "), last) << out;
    // Outside a search "?" does nothing.
    s.send("?\nping 5\n");
    EXPECT_EQ(s.until("pong 5\n"), "\nreceived ping\npong 5\n");
    s.send("quit\n");
    s.end();
}
