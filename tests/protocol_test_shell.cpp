// End-to-end tests of start-up, the first-command loop, "Tarn.ini", the
// options, and input the engine must survive.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "protocol_test_helpers.h"
#include "search_lines.h"

using namespace prototest;

namespace {

std::string unknownFirst(const std::string& word) {
    return "\nunknown command " + word + " use 'uci' or 'quit'\n";
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(StartUp, BannerThenQuitWithLog) {
    std::string dir = makeScratchDir();
    int status = -2;
    EXPECT_EQ(runScript("quit\n", &status, dir), banner);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(dir + "/log.txt"));
}

TEST(StartUp, FirstWords) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        // Whole words, compared exactly; the words of a line one by one.
        {"XBOARD Uci quitnow\nhello quit xboard\n", unknownFirst("XBOARD") + unknownFirst("Uci") +
                                                        unknownFirst("quitnow") +
                                                        unknownFirst("hello")},
        // The end of input ends the engine like "quit".
        {"", ""},
        {"  \n\t hello", unknownFirst("hello")},
        // The rest of the line is the front end's first line.
        {"uci isready\n", uciAnswer + "readyok\n"},
        {"xboard ping 5\n", "\nreceived ping\npong 5\n"},
        // A word longer than the buffer keeps its start only.
        {std::string(300, 'w') + " quit", unknownFirst(std::string(255, 'w'))},
    };
    for (const Case& c : cases) EXPECT_EQ(session(c.input), c.expected) << "input: " << c.input;
}

TEST(StartUp, SessionsEndAtEndOfInput) {
    // No "quit": the end of input ends either front end with status 0.
    EXPECT_EQ(session("uci\n"), uciAnswer);
    EXPECT_EQ(session("xboard\n"), "\n");
}

TEST(StartUp, InterruptSignalsAreIgnored) {
    // xboard interrupts its engine with SIGINT before its commands.
    Session s;
    kill(s.e.pid, SIGINT);
    s.send("xboard\n");
    kill(s.e.pid, SIGINT);
    s.send("ping 1\n");
    EXPECT_EQ(s.until("pong 1\n"), "\nreceived ping\npong 1\n");
    s.send("quit\n");
    EXPECT_EQ(s.end(), "received quit\n");
}

TEST(StartUp, RunsWithoutALog) {
    // log.txt cannot be opened: the lines meant for it are dropped.
    std::string dir = makeScratchDir();
    ASSERT_EQ(mkdir((dir + "/log.txt").c_str(), 0700), 0);
    EXPECT_EQ(session("uci\nsetoption name KingSafety value 5\nposition startpos moves e2e5\n"
                      "isready\n",
                      dir),
              uciAnswer + "\nKing safety adjusted to 5\nreadyok\n");
}

TEST(Config, TarnIniSetsTheTableSizeUnderXboard) {
    struct Case {
        const char* ini;
        const char* expected;
    };
    const Case cases[] = {
        {"32\n", "\nnumelem set to 32\nnumelem = 1333333\nHash size 32000 kB\n"},
        {"32\r\n", "\nnumelem set to 32\nnumelem = 1333333\nHash size 32000 kB\n"},  // Notepad's
        {"  8 junk\n", "\nnumelem set to 8\nnumelem = 333333\nHash size 7999.99 kB\n"},
        // Only 4 characters are read; the size is computed without overflow.
        {"12345", "\nnumelem set to 1234\nnumelem = 51416666\nHash size 1.234e+06 kB\n"},
        // No usable size: the smallest table of the Hash option.
        {"0\n", "\nnumelem set to 4\nnumelem = 166666\nHash size 3999.98 kB\n"},
        {"abc", "\nnumelem set to 4\nnumelem = 166666\nHash size 3999.98 kB\n"},
        {"", "\nnumelem set to 4\nnumelem = 166666\nHash size 3999.98 kB\n"},
    };
    for (const Case& c : cases) {
        std::string dir = makeScratchDir();
        writeFile(dir + "/Tarn.ini", c.ini);
        EXPECT_EQ(session("xboard\nping 1\n", dir),
                  std::string(c.expected) + "\nreceived ping\npong 1\n")
            << "Tarn.ini: " << c.ini;
    }
    // UCI does not read it.
    std::string dir = makeScratchDir();
    writeFile(dir + "/Tarn.ini", "32\n");
    EXPECT_EQ(session("uci\n", dir), uciAnswer);
}

TEST(Config, SetOptionLinesAndLog) {
    std::string dir = makeScratchDir();
    std::string out = session(
        "uci\n"
        "setoption name Hash value 2\n"
        "setoption name Hash value 64\n"
        "setoption name OwnBook value false\n"
        "setoption name OwnBook value TRUE\n"
        "setoption name OwnBook value maybe\n"
        "setoption name KingSafety value 200\n"
        "setoption name PassedPawn value -5\n"
        "setoption name PawnStructure value abc\n"
        "setoption name Ponder value true\n"
        "setoption name UCI_Variant value knightmate\n"
        "setoption name Hash value\n"
        "setoption name Hash\n"
        "setoption\n"
        "isready\n",
        dir);
    EXPECT_EQ(out, uciAnswer +
                       "\nnumelem = 166666\nHash size 3999.98 kB\n"
                       "\nnumelem = 2666666\nHash size 64000 kB\n"
                       " not using book\n"
                       " using book\n"
                       "\nKing safety adjusted to 200\n"
                       "\nPassedPawn adjusted to -5\n"
                       "\nPawnStructure adjusted to 0\n"
                       "\nnumelem = 166666\nHash size 3999.98 kB\n"
                       "readyok\n");
    EXPECT_EQ(readFile(dir + "/log.txt"),
              "\nKing safety adjusted to 200\n\nPassedPawn adjusted to -5\n"
              "\nPawnStructure adjusted to 0\n");
}

TEST(Config, LogGrowsAcrossRuns) {
    std::string dir = makeScratchDir();
    writeFile(dir + "/log.txt", "old\n");
    session("uci\nsetoption name KingSafety value 7\n", dir);
    EXPECT_EQ(readFile(dir + "/log.txt"), "old\n\nKing safety adjusted to 7\n");
}

TEST(Config, HashThatCannotBeHadKeepsAWorkingTable) {
    Session s;
    s.send("uci\nsetoption name Hash value 99999999999\nisready\n");
    std::string out = s.until("readyok\n");
    EXPECT_TRUE(
        out.ends_with("\nerror assigning thash\n"
                      "info string Hash 2147483647 MB refused (more than half of the "
                      "physical memory, or not to be had): the table keeps its 16 MB\n"
                      "readyok\n"))
        << out;
    s.send("go depth 2\n");
    std::string search = s.lineWith("\nbestmove ");
    EXPECT_NE(search.find("info depth 2 "), std::string::npos) << search;
    s.send("quit\n");
    EXPECT_EQ(s.end(), "");
}

TEST(Config, HashAboveHalfThePhysicalMemoryIsRefusedAndTheTableKept) {
    // Three fifths of the memory: it could be had, but the machine could not
    // spare it. Refused with a word, and the table stays as it was, entries
    // and all: the search after it counts the nodes of one that follows the
    // first search directly.
    const long long physicalMb =
        static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1000000;
    const std::string asked = std::to_string(physicalMb * 3 / 5);
    std::string said;
    const std::string kept = secondSearchNodes("");
    EXPECT_EQ(secondSearchNodes("setoption name Hash value " + asked + "\n", &said), kept);
    EXPECT_EQ(said, "\nnumelem = " + std::to_string(physicalMb * 3 / 5 * 1000000 / 24) +
                        "\nerror assigning thash\ninfo string Hash " + asked +
                        " MB refused (more than half of the physical memory, or not to be had): "
                        "the table keeps its 16 MB\nreadyok\n");
}

TEST(Config, WeightOptionsReachTheEvaluation) {
    // A passed pawn on the seventh rank: its weight changes the score.
    auto depthOneScore = [](const std::string& option) {
        Session s;
        s.send("uci\n" + option + "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1\ngo depth 1\n");
        std::string out = s.lineWith("\nbestmove ");
        s.send("quit\n");
        s.end();
        std::size_t at = out.find("score cp ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find(' ', at + 9) - at);
    };
    std::string normal = depthOneScore("");
    EXPECT_FALSE(normal.empty());
    EXPECT_NE(depthOneScore("setoption name PassedPawn value 0\n"), normal);
}

TEST(Config, ExtremeWeightsCountAsTheLargestApplied) {
    // Stored and echoed as given; applied as at most 64 times a term.
    auto scores = [](const std::string& weight) {
        std::string out = session(
            "uci\n"
            "setoption name KingSafety value " +
            weight +
            "\n"
            "setoption name PassedPawn value " +
            weight +
            "\n"
            "setoption name PawnStructure value " +
            weight +
            "\n"
            "position fen 4k3/1P2p1p1/8/2P5/8/P7/1PP5/3K4 w - - 0 1\n"
            "go depth 2\n");
        std::string lines;
        for (const std::string& line : searchLines(out)) lines += line + "\n";
        return lines;
    };
    EXPECT_EQ(scores("2147483647"), scores("8192"));
    EXPECT_EQ(scores("-2147483648"), scores("-8192"));
    EXPECT_NE(scores("8192"), scores("128"));
}

// Bad input, in both front ends: the engine answers and carries on.
TEST(LineEnds, CrlfSessionsAnswerAsTheirLfTwins) {
    // Windows GUIs end their lines with "\r\n": each session, step by step,
    // must give the same bytes (times masked) as with "\n", its output
    // ending its lines with "\n" alone.
    struct Step {
        std::string input;
        std::string until;  // read up to the end of the line holding this
    };
    const std::vector<std::vector<Step>> sessions = {
        {{"hello\nuci\n", "uciok"},
         {"setoption name Hash value 8\nsetoption name OwnBook value false\nfoo\nisready\n",
          "readyok"},
         {"position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1g1 e8c8\n"
          "go depth 3\n",
          "bestmove"},
         {"position startpos moves e2e4 e7e5 b1c3\ngo depth 2\n", "bestmove"},
         {"quit\n", ""}},
        {{"xboard\nprotover 2\nping 1\n", "pong 1"},
         {"new\nforce\nsetboard 4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1\nusermove b7b8m\n"
          "usermove g2g1n\nlevel 40 0:30 0\ntime 3000\notim 3000\nsd 3\npost\ngo\n",
          "\nmove "},
         {"force\nundo\nremove\nfoo\nping 2\n", "pong 2"},
         {"quit\n", ""}},
    };
    auto run = [](const std::vector<Step>& steps, bool crlf) {
        Session s;
        std::string out;
        for (const Step& step : steps) {
            std::string input = step.input;
            if (crlf) input = std::regex_replace(input, std::regex("\n"), "\r\n");
            s.send(input);
            if (!step.until.empty()) out += s.lineWith(step.until);
        }
        return maskTimes(out + s.end());
    };
    for (const auto& steps : sessions) {
        const std::string lf = run(steps, false), crlf = run(steps, true);
        EXPECT_EQ(crlf, lf) << steps[0].input;
        EXPECT_EQ(crlf.find('\r'), std::string::npos) << crlf;
    }
    // A line that stops a search is echoed without its "\r".
    Session s;
    s.send("uci\r\ngo infinite\r\n");
    s.until("info depth 2 ");
    s.send("foo\r\n");
    EXPECT_NE(s.until("bestmove").find(" had a ufo foo\n\n"), std::string::npos);
    s.send("quit\r\n");
    s.end();
}

TEST(BadInput, LongLinesAreReadWholeAndOverlongOnesRefusedWhole) {
    const std::string longLine = std::string(70000, 'x') + "\n";
    // Longer than the engine takes: refused whole, never executed in pieces
    // (its last part would read as a command of its own).
    const std::string overlong = std::string(1 << 20, 'y') + "ping 7\n";
    {
        Session s;
        sendRaw(s.e, "xboard\n" + longLine + overlong + "ping 2\n");
        EXPECT_EQ(s.until("pong 2\n"), "\nError (unknown command): " + longLine +
                                           "Error (command too long): longer than 1048575 bytes\n"
                                           "received ping\npong 2\n");
        s.end();
    }
    {
        Session s;
        sendRaw(s.e, "uci\n" + longLine + overlong + "isready\n");
        EXPECT_EQ(s.until("readyok\n"),
                  uciAnswer + "\nunknown command " + std::string(70000, 'x') +
                      "\ninfo string refused a command line longer than 1048575 bytes\n"
                      "readyok\n");
        s.end();
    }
}

TEST(BadInput, LongNumbersSaturate) {
    EXPECT_EQ(session("xboard\nping 99999999999999999999\nsd -99999999999999999999\n"),
              "\nreceived ping\npong 2147483647\ndepth set to -2147483648\nreceived sd\n");
    std::string out = session(
        "uci\nsetoption name KingSafety value 999999999999999999999\n"
        "go depth 1 wtime 99999999999999999999 btime 9999999999999999999999\n");
    EXPECT_NE(out.find("\nKing safety adjusted to 2147483647\n\nallocated 1.28e+08\ninfo "),
              std::string::npos)
        << out;
}

TEST(BadInput, BinaryGarbageIsSurvived) {
    std::string garbage;
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += static_cast<char>(x >> 24);
    }
    for (const char* start : {"xboard\n", "uci\n"}) {
        Session s;
        sendRaw(s.e, std::string(start) + garbage + "\nping 9\nisready\n");
        std::string out = s.until(start[0] == 'x' ? "pong 9\n" : "readyok\n");
        s.send("quit\n");
        s.end();
    }
    // At the first prompt too.
    int status = -2;
    std::string out = runScript(garbage + " quit\n", &status);
    EXPECT_EQ(status, 0);
}
