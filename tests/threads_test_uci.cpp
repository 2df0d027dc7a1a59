// The strong style's threads through the engine binary: the option Threads
// and xboard's "cores", and what the classic style makes of them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "protocol_test_helpers.h"

namespace {

using prototest::session;
using prototest::Session;
using prototest::uciAnswer;

TEST(ThreadsOption, SetByUciAndXboardAndEchoedWithinItsRange) {
    EXPECT_EQ(session("uci\n"
                      "setoption name Threads value 4\n"
                      "setoption name threads value 0\n"
                      "setoption name Threads value 300\n"
                      "setoption name Threads value x\n"
                      "setoption name Threads value 2\n"
                      "isready\n"),
              uciAnswer +
                  "\nThreads adjusted to 4\n"
                  "\nThreads adjusted to 1\n"
                  "\nThreads adjusted to 256\n"
                  "\nThreads adjusted to 1\n"
                  "\nThreads adjusted to 2\n"
                  "readyok\n");
    // xboard: "cores N" (announced by "feature smp=1"), not an option of the
    // dialog.
    const std::string out =
        session("xboard\ncores 8\ncores -3\ncores\ncores 1000\noption Threads=2\n");
    EXPECT_EQ(out,
              "\n\nThreads adjusted to 8\n"
              "\nThreads adjusted to 1\n"
              "\nThreads adjusted to 1\n"
              "\nThreads adjusted to 256\n"
              "Error (unknown option): Threads=2\n");
}

// The "nodes" of the last thinking line of out.
long lastNodes(const std::string& out) {
    static const std::regex nodes(" nodes ([0-9]+) ");
    long last = -1;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), nodes);
         it != std::sregex_iterator(); ++it)
        last = std::stol((*it)[1].str());
    return last;
}

TEST(ThreadsOption, TheClassicStyleSearchesAloneWhateverTheNumber) {
    // Node for node the same search at 1 and at 8 threads.
    std::vector<long> counts;
    for (const char* threads : {"1", "8"}) {
        Session s;
        s.send(std::string("uci\nsetoption name Threads value ") + threads +
               "\nposition startpos moves e2e4\ngo depth 6\n");
        counts.push_back(lastNodes(s.lineWith("\nbestmove ")));
        s.send("quit\n");
        s.end();
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(counts[0], counts[1]);
}

}  // namespace
