// The endgame tables in the engine, through the binary: the option
// TableFolder and xboard's "egtpath tarn", their reports on sound and broken
// folders, and the strong search with tables (exact mates at once, a win
// converted, a draw held, the fifty-move rule, several threads). The tables
// of three men are made by the fixture tables_uci.make_tables into
// TARN_TEST_TABLES.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "protocol_test_helpers.h"

namespace {

using prototest::fieldValues;
using prototest::playedMove;
using prototest::readFile;
using prototest::session;
using prototest::Session;
using prototest::uciAnswer;
using prototest::writeFile;

namespace fs = std::filesystem;

const std::string tables = TARN_TEST_TABLES;

// A scratch folder of the test's own, made empty.
std::string scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("tarn-tables-test-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// A UCI session in the strong style with the tables of folder, past their
// report.
struct TableSession : Session {
    explicit TableSession(const std::string& folder = tables, int threads = 1) {
        send("uci\nsetoption name Style value Strong\nsetoption name Threads value " +
             std::to_string(threads) + "\nsetoption name TableFolder value " + folder +
             "\nisready\n");
        until("readyok\n");
    }
    // The output of a search of fen with go, to its bestmove line.
    std::string search(const std::string& fen, const std::string& go) {
        send("position fen " + fen + "\n" + go + "\n");
        return lineWith("\nbestmove ");
    }
};

// The mate distances ("score mate N") of the thinking lines.
std::vector<long> mates(const std::string& out) {
    std::vector<long> values;
    const std::regex pattern("info depth [0-9]+ .*? score mate (-?[0-9]+) ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern);
         it != std::sregex_iterator(); ++it)
        values.push_back(std::atol((*it)[1].str().c_str()));
    return values;
}

TEST(TableFolder, OfferedSetAndReportedUnderUciAndXboard) {
    // Offered (in uciAnswer) with its default; the report of a sound
    // folder; no value, or "<empty>", closes the tables.
    EXPECT_EQ(session("uci\nsetoption name TableFolder value " + tables + "\nisready\n" +
                      "setoption name TableFolder value <empty>\nsetoption name TableFolder\n" +
                      "isready\n"),
              uciAnswer + "info string tables: 5 tables in " + tables + ", up to 3 men\n" +
                  "readyok\ninfo string tables: none in use\ninfo string tables: none in use\n" +
                  "readyok\n");
    // xboard: the kind of table announced, "egtpath tarn DIR" reported with
    // telluser; another kind refused.
    const std::string xb = session("xboard\nprotover 2\negtpath tarn " + tables +
                                   "\negtpath syzygy /tmp\negtpath\nquit\n");
    EXPECT_NE(xb.find("feature smp=1\nfeature egt=\"tarn\"\nfeature option="), std::string::npos)
        << xb;
    EXPECT_NE(xb.find("\ntelluser tables: 5 tables in " + tables + ", up to 3 men\n" +
                      "Error (unsupported table kind): syzygy\n" +
                      "Error (unsupported table kind): (none)\n"),
              std::string::npos)
        << xb;
}

TEST(TableFolder, BrokenFoldersAndFilesAreReportedAndPlayGoesOn) {
    // A folder of: one sound table, one cut short, one with a byte changed,
    // one that is no table at all.
    const std::string dir = scratch("broken");
    fs::copy_file(tables + "/KQvK.tarntb", dir + "/KQvK.tarntb");
    std::string rook = readFile(tables + "/KRvK.tarntb");
    writeFile(dir + "/KRvK.tarntb", rook.substr(0, rook.size() - 100));
    std::string bishop = readFile(tables + "/KBvK.tarntb");
    bishop[bishop.size() - 50] = static_cast<char>(bishop[bishop.size() - 50] ^ 0x5a);
    writeFile(dir + "/KBvK.tarntb", bishop);
    writeFile(dir + "/KNvK.tarntb", "not a table\n");
    const std::string empty = scratch("empty");
    Session s;
    s.send("uci\nsetoption name Style value Strong\nsetoption name TableFolder value " + dir +
           "\nisready\n");
    const std::string out = s.until("readyok\n");
    EXPECT_NE(out.find("info string tables: 1 tables in " + dir + ", up to 3 men\n"),
              std::string::npos)
        << out;
    // The changed byte breaks the block's stream, or else its checksum.
    EXPECT_TRUE(std::regex_search(out, std::regex("info string tables: refused .*/KBvK\\.tarntb: "
                                                  "(corrupt block|contents checksum mismatch)\n")))
        << out;
    EXPECT_NE(
        out.find("info string tables: refused " + dir + "/KNvK.tarntb: too short for a header\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("info string tables: refused " + dir +
                       "/KRvK.tarntb: size does not match its blocks (truncated?)\n"),
              std::string::npos)
        << out;
    // A missing folder and one without tables: each said, the tables in use
    // stay.
    s.send("setoption name TableFolder value " + dir +
           "/missing\nsetoption name TableFolder value " + empty + "\nisready\n");
    EXPECT_EQ(s.until("readyok\n"),
              "info string tables: cannot read the folder " + dir + "/missing\n" +
                  "info string tables: the 1 tables in " + dir + " stay in use\n" +
                  "info string tables: 0 tables in " + empty + "\n" +
                  "info string tables: the 1 tables in " + dir + " stay in use\nreadyok\n");
    // The table that stayed answers; a balance the folder lacks (the refused
    // rook table) is searched as without tables.
    s.send("position fen 8/8/8/8/8/2k5/8/K6Q w - - 0 1\ngo depth 3\n");
    std::string line = s.lineWith("\nbestmove ");
    EXPECT_EQ(mates(line).front(), 4) << line;
    s.send("position fen 8/8/8/8/8/8/8/kKR5 w - - 0 1\ngo depth 3\n");
    line = s.lineWith("\nbestmove ");
    EXPECT_EQ(mates(line).back(), 1) << line;
    EXPECT_EQ(fieldValues(line, "tbhits").back(), 0) << line;
    s.send("quit\n");
    s.end();
}

TEST(TableSearch, AMateOfTheTablesIsShownAtOnceAndKept) {
    // KNvK, mate in 8 moves: at depth 1 already, with the line to the mate
    // (15 plies); the move played keeps it: the other side is then mated in
    // 7 (UCI) and xboard shows 100008.
    TableSession s;
    const std::string fen = "8/8/8/8/5N2/8/7k/K7 w - - 0 1";
    const std::string out = s.search(fen, "go depth 2");
    const std::string first = out.substr(0, out.find('\n', out.find("info depth 1 ")));
    EXPECT_EQ(mates(first), std::vector<long>{8}) << out;
    const std::string pv = first.substr(first.find(" pv ") + 4);
    EXPECT_EQ(std::count(pv.begin(), pv.end(), ' '), 14) << first;
    EXPECT_GT(fieldValues(out, "tbhits").back(), 0) << out;
    const std::string move = playedMove(out);
    s.send("position fen " + fen + " moves " + move + "\ngo depth 2\n");
    const std::string reply = s.lineWith("\nbestmove ");
    EXPECT_EQ(mates(reply).back(), -7) << reply;
    s.send("quit\n");
    s.end();
    const std::string xb =
        session("xboard\nprotover 2\negtpath tarn " + tables + "\noption Style=Strong\nsetboard " +
                fen + "\npost\nsd 2\ngo\nquit\n");
    EXPECT_NE(xb.find("\n1 100008 "), std::string::npos) << xb;
    // xboard's analysis: the same at its first line.
    const std::string analysis =
        session("xboard\nprotover 2\negtpath tarn " + tables + "\noption Style=Strong\nsetboard " +
                fen + "\nanalyze\nexit\nquit\n");
    EXPECT_NE(analysis.find("\n1 100008 "), std::string::npos) << analysis;
}

TEST(TableSearch, DrawsHeldAndTheFiftyMoveRuleKept) {
    TableSession s;
    // KPvK: c6a7 is the one move that stops the pawn.
    std::string out = s.search("8/8/P1k5/8/8/8/3K4/8 b - - 0 1", "go depth 4");
    EXPECT_EQ(playedMove(out), "c6a7") << out;
    EXPECT_NE(out.find("score cp 0 "), std::string::npos) << out;
    // The mate in 8 of KNvK with 90 plies since the last capture or pawn
    // move: the count runs out first, a draw.
    out = s.search("8/8/8/8/5N2/8/7k/K7 w - - 90 60", "go depth 4");
    EXPECT_TRUE(mates(out).empty()) << out;
    EXPECT_NE(out.find("info depth 4 seldepth"), std::string::npos) << out;
    EXPECT_NE(out.substr(out.rfind("info depth 4 ")).find("score cp 0 "), std::string::npos) << out;
    // An analysis (go infinite) of KQvK: mate in 4 at once, until "stop".
    s.send("position fen 8/8/8/8/8/2k5/8/K6Q w - - 0 1\ngo infinite\n");
    const std::string first = s.lineWith("info depth 1 ");
    EXPECT_NE(first.find("score mate 4 "), std::string::npos) << first;
    s.send("stop\n");
    s.lineWith("\nbestmove ");
    s.send("quit\n");
    s.end();
}

TEST(TableSearch, EightThreadsShareTheTables) {
    // Four men, whose captures lead into the tables: every thread probes
    // (a race fails the thread sanitizer's build).
    TableSession s(tables, 8);
    const std::string out = s.search("8/8/8/3n4/8/2k5/8/K6Q w - - 0 1", "go depth 9");
    EXPECT_GT(fieldValues(out, "tbhits").back(), 0) << out;
    EXPECT_EQ(playedMove(out).size(), 4u) << out;
    s.send("quit\n");
    s.end();
}

}  // namespace
