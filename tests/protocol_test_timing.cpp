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

TEST(Timing, AFixedMoveTimeIsSpent) {
    // "go movetime 1000" answers after 900 to 1000 ms: the time less the
    // engine's safety margin.
    Session s;
    s.send("uci\nposition startpos\nisready\n");
    s.until("readyok\n");
    const auto start = std::chrono::steady_clock::now();
    s.send("go movetime 1000\n");
    s.lineWith("\nbestmove ");
    const long long ms = msSince(start);
    EXPECT_GE(ms, 900);
    EXPECT_LE(ms, 1000);
    s.send("quit\n");
    s.end();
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
