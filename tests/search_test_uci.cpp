// Search through the engine binary under UCI: fixed-depth results against an
// independent implementation, line by line, each from a freshly started engine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "search_lines.h"

namespace {

// One record of search.txt. The expected lines are compared as a whole vector, so their order,
// count and exact text all matter.
struct ReferenceSearch {
    std::string position;  // the "position fen ..." line
    std::string go;        // the "go depth N" line
    std::vector<std::string> lines;
};

// A "position " line opens a record, and later lines attach to the newest one. Blank lines and
// lines starting with '#' are skipped anywhere, as is everything before the first position, since
// back() on an empty vector is undefined. A file that cannot be opened gives an empty result.
std::vector<ReferenceSearch> loadReferenceSearches() {
    std::vector<ReferenceSearch> cases;
    std::ifstream in(std::string(TARN_TEST_DATA) + "/search.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("position ", 0) == 0) {
            cases.push_back({line, "", {}});
        } else if (cases.empty() || line.empty() || line[0] == '#') {
            continue;
        } else if (line.rfind("go ", 0) == 0) {
            cases.back().go = line;
        } else {
            cases.back().lines.push_back(line);
        }
    }
    return cases;
}

// The output of one search in a fresh engine, up to the bestmove line.
std::string searchOnce(const std::string& position, const std::string& go,
                       const std::string& during = "") {
    EngineProcess e;
    EXPECT_TRUE(startEngine(e));
    sendLine(e, "uci");
    sendLine(e, position);
    sendLine(e, go);
    // Sent straight after go, without waiting for any output.
    if (!during.empty()) sendLine(e, during);
    // The leading newline matches bestmove only at the start of a line; the second read waits for
    // the end of that line, so the move is not cut short.
    std::string out = readUntil(e, "\nbestmove ", 60000);
    out += readUntil(e, "\n", 5000);
    sendLine(e, "quit");
    // Starts at a nonzero value, so an exit status that is never filled in fails the check below.
    int status = -2;
    finish(e, &status);
    EXPECT_EQ(status, 0);
    return out;
}

TEST(SearchUci, FixedDepthAgreesWithReferenceLineByLine) {
    const auto cases = loadReferenceSearches();
    // Without this, a missing data file would let the loop pass without comparing anything.
    ASSERT_GE(cases.size(), 15u);
    for (const auto& c : cases) {
        EXPECT_EQ(searchLines(searchOnce(c.position, c.go)), c.lines) << c.position;
    }
}

TEST(SearchUci, StopAfterGoInfiniteStillAnnouncesTheMove) {
    const std::string out = searchOnce("position startpos moves e2e4", "go infinite", "stop");
    EXPECT_NE(out.find(" had an interrupt stop\n"), std::string::npos) << out;
    const auto lines = searchLines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 9), "bestmove ");
    // Black has legal replies after e2e4, so the null move would be wrong here.
    EXPECT_NE(lines.back(), "bestmove 0000");
}

TEST(SearchUci, PonderhitTurnsThePonderSearchIntoATimedOne) {
    const std::string out =
        searchOnce("position startpos", "go ponder wtime 1000 btime 1000", "ponderhit");
    EXPECT_NE(out.find(" had a phit\n"), std::string::npos) << out;
    const auto lines = searchLines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 9), "bestmove ");
}

TEST(SearchUci, NoLegalMoveAnswersNullMove) {
    // Black is mated: the commoner on b2 attacks a1 and both jumps from it, b3 and c2.
    const auto lines =
        searchLines(searchOnce("position fen 7K/8/8/8/8/8/1N6/k7 b - - 0 1", "go movetime 100"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove 0000");
}

}  // namespace
