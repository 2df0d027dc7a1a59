// End-to-end tests of the xboard front end.
#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include "protocol_test_helpers.h"

using namespace prototest;

namespace {

// A whole xboard session: the output after the entry's empty line.
std::string xboard(const std::string& input, const std::string& workDir = "") {
    std::string out = session("xboard\n" + input, workDir);
    EXPECT_EQ(out.substr(0, 1), "\n");
    return out.empty() ? out : out.substr(1);
}

// The board dump of a position, as "pr" writes it.
std::string dumpOf(const std::string& setup) {
    std::string out = xboard("force\n" + setup + "pr\n");
    std::size_t at = out.rfind("received pr\n");
    return at == std::string::npos ? "" : out.substr(at + 12);
}

// The text after a setboard's dump (which ends with the fifty counter and
// an empty line).
std::string afterDump(const std::string& out) {
    std::size_t fifty = out.find("\n fifty = ");
    std::size_t end = fifty == std::string::npos ? fifty : out.find("\n\n", fifty);
    return end == std::string::npos ? out : out.substr(end + 2);
}

constexpr const char* bareRoyals = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";

const std::string results[] = {"\n0-1 {black mates}\n", "\n1-0 {white mates}\n",
                               "\n1/2-1/2 {stalemate}\n"};

}  // namespace

TEST(Xboard, CommandsThatOnlyAnswer) {
    EXPECT_EQ(xboard("xboard\n"
                     "protover 2\n"
                     "accepted usermove\n"
                     "rejected foo\n"
                     "ping 17\n"
                     "PING\n"
                     "hard\n"
                     "easy\n"
                     "hint\n"
                     "bk\n"
                     "result 1-0 {White mates}\n"
                     "name someone\n"
                     "computer\n"
                     "random\n"
                     "post\n"
                     "nopost\n"
                     "New\n"
                     "force\n"
                     "draw\n"
                     "variant knightmate\n"
                     "variant chess\n"
                     "?\n"
                     ".\n"
                     "exit\n"
                     "ics\n"
                     "   \t \n"
                     "\n"
                     "quitting\n"
                     "ping 1\n"),
              "received xboard\n"
              "received protover\n"
              "feature usermove=1\n"
              "feature ping=1\n"
              "feature setboard=1\n"
              "feature reuse=1\n"
              "feature colors=0\n"
              "feature name=0\n"
              "feature variants=\"knightmate\"\n"
              "feature myname=\"Tarn v62 by Orvek\"\n"
              "feature analyze=1\n"
              "feature memory=1\n"
              "feature smp=1\n"
              "feature egt=\"tarn\"\n"
              "feature option=\"MultiPV -spin 1 1 64\"\n"
              "feature option=\"Clear Hash -button\"\n"
              "feature option=\"Skill Level -spin 20 0 20\"\n"
              "feature option=\"UCI_LimitStrength -check 0\"\n"
              "feature option=\"UCI_Elo -spin 2000 1000 2600\"\n"
              "feature option=\"Move Overhead -spin 50 0 10000\"\n"
              "feature option=\"Style -combo *Classic /// Strong\"\n"
              "feature option=\"Use NNUE -check 1\"\n"
              "feature option=\"EvalFile -file default\"\n"
              "feature option=\"OwnBook -check 1\"\n"
              "feature option=\"KingSafety -spin 128 -8192 8192\"\n"
              "feature option=\"PassedPawn -spin 176 -8192 8192\"\n"
              "feature option=\"PawnStructure -spin 96 -8192 8192\"\n"
              "feature done=1\n"
              "received accepted\n"
              "Error (unknown command): rejected foo\n"
              "received ping\npong 17\n"
              "received PING\npong 0\n"
              "received hard\n"
              "received easy\n"
              "received hint\n"
              "received bk\n"
              "received result\n"
              "received name\n"
              "received computer\n"
              "received random\n"
              "received post\n"
              "received nopost\n"
              "received New\n"
              "received force\n"
              "Error (unsupported variant): chess\n"
              "Error (unknown command): ics\n"
              "received quitting\n");
}

TEST(Xboard, ClockAndDepthCommands) {
    EXPECT_EQ(xboard("sd 4\n"
                     "sd\n"
                     "sdx 5\n"
                     "time 100\n"
                     "otim 250\n"
                     "st 10\n"
                     "level 40 5 0\n"
                     "level 0 5 12\n"
                     "level 0 0:20 0.1\n"
                     "level\n"
                     "quit\n"),
              "depth set to 4\nreceived sd\n"
              "depth set to 0\nreceived sd\n"
              "depth set to 5\nreceived sdx\n"
              "received time\ntime 100\n\n"
              "received otim\notim 250\n\n"
              "movetime 10000\nreceived st\n\n"
              "received level\nmovestogo = 40\n"
              "received level\n"
              "received level\n"
              "received level\n"
              "received quit\n");
}

TEST(Xboard, TakeBacksPrintTheBoardAroundEachMove) {
    const std::string d0 = dumpOf(""), d1 = dumpOf("usermove e2e4\n"),
                      d2 = dumpOf("usermove e2e4\nusermove e7e5\n"), d3 = dumpOf("usermove d2d4\n");
    ASSERT_EQ(d0.substr(0, 29), "\n  r  n  b  q  k  b  n  r\n  p");
    EXPECT_NE(d0.find("\n Castle Flags KQkq\n en_pas \n hashkey "), std::string::npos) << d0;
    EXPECT_NE(d1.find("\n en_pas e3\n"), std::string::npos) << d1;
    EXPECT_NE(d1, d0);
    EXPECT_EQ(dumpOf("usermove e2e4\nnew\nforce\n"), d0);  // "new" starts again
    EXPECT_EQ(xboard("force\nundo\nusermove e2e4\nusermove e7e5\nremove\nundo\n"
                     "usermove d2d4\nundo\nremove\n"),
              "received force\n"
              "received undo\n" +
                  d0 + "received usermove\nreceived usermove\n" + "received remove\n" + d2 + d1 +
                  d0 + "received undo\n" + d0 + "received usermove\nreceived undo\n" + d3 + d0 +
                  "received remove\n" + d0);
}

TEST(Xboard, SetboardKeepsThePositionWhenTheFenIsBad) {
    const std::string d0 = dumpOf(""), d1 = dumpOf("usermove e2e4\n");
    const std::string illegal = "tellusererror Illegal position\n";
    EXPECT_EQ(xboard("force\n"
                     "setboard " +
                     startFen +
                     "\n"
                     "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n"
                     "setboard\n"
                     "setboard kk6/8/8/8/8/8/8/K7 w - - 0 1\n"
                     "setboard 4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1\n"
                     "pr\n"
                     "usermove e2e4\n"
                     "setboard garbage\n"
                     "pr\n"),
              "received force\n" + d0 + illegal + illegal + illegal + illegal + "received pr\n" +
                  d0 + "received usermove\n" + illegal + "received pr\n" + d1);
    // A FEN with M/m for the commoner, as xboard writes them.
    EXPECT_EQ(dumpOf("setboard rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1\n"), d0);
}

TEST(Xboard, BadUserMovesChangeNothing) {
    const std::string check = "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1";
    const std::string dump = dumpOf("setboard " + check + "\n");
    std::string out = xboard("force\nsetboard " + check +
                             "\n"
                             "usermove e1e2\n"
                             "usermove e1c2\n"
                             "usermove e1\n"
                             "usermove E1D3\n"
                             "usermove  e1d3\n"
                             "usermove\n"
                             "usermove e1d9\n"
                             "pr\n"
                             "usermove e1d3\n");
    EXPECT_EQ(out, "received force\n" + dump +
                       "Illegal move: e1e2\nreceived usermove\n"
                       "Illegal move (in check): e1c2\nreceived usermove\n"
                       "Illegal move: e1\nreceived usermove\n"
                       "Illegal move: E1D3\nreceived usermove\n"
                       "Illegal move:  e1d3\nreceived usermove\n"
                       "Illegal move: \nreceived usermove\n"
                       "Illegal move: e1d9\nreceived usermove\n"
                       "received pr\n" +
                       dump + "received usermove\n");
}

TEST(Xboard, GameEndLinesBeforeEveryCommand) {
    struct Case {
        const char* fen;
        std::string line;
    } cases[] = {
        {"7k/8/8/8/8/2q5/8/K7 w - - 0 1", results[0]},
        {"k7/8/2Q5/8/8/8/8/7K b - - 0 1", results[1]},
        {"7k/8/8/8/8/3q4/8/K7 w - - 0 1", results[2]},
        {bareRoyals, "\n1/2-1/2 (insufficient material)\n"},
        // A lone commoner (or bishop) can still mate.
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", ""},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 101 80", "\n1/2-1/2 {fifty move rule}\n"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", ""},
        {"4k3/8/8/8/8/8/8/4K3 w - - 120 80",
         "\n1/2-1/2 (insufficient material)\n\n1/2-1/2 {fifty move rule}\n"},
    };
    for (const Case& c : cases) {
        std::string out = xboard("force\nsetboard " + std::string(c.fen) + "\nping 1\n");
        EXPECT_EQ(afterDump(out), c.line + "received ping\npong 1\n" + c.line) << c.fen;
    }
    // After mate the engine no longer plays, even when told to.
    std::string out = xboard("setboard 7k/8/8/8/8/2q5/8/K7 w - - 0 1\ngo\nping 1\n");
    EXPECT_EQ(afterDump(out),
              results[0] + "received go\n" + results[0] + "received ping\npong 1\n" + results[0]);
}

TEST(Xboard, ThreefoldRepetitionIsClaimed) {
    // The royal pieces jump out and back. Once both have left, castling is
    // gone for good and the position after the second move comes for the
    // third time after the tenth.
    const std::string cycle = "usermove e1d3\nusermove e8d6\nusermove d3e1\nusermove d6e8\n";
    std::string moves;
    for (int i = 0; i < 10; ++i) moves += "received usermove\n";
    const std::string claim = "\n1/2-1/2 {3-fold repetition}\n";
    EXPECT_EQ(xboard("force\n" + cycle + cycle + "usermove e1d3\nusermove e8d6\nping 1\n"),
              "received force\n" + moves + claim + "received ping\npong 1\n" + claim);
}

TEST(Xboard, DrawOffersAreAcceptedOnlyWhenNothingCanWin) {
    EXPECT_EQ(xboard("force\ndraw\nping 1\n"), "received force\nreceived ping\npong 1\n");
    const std::string insufficient = "\n1/2-1/2 (insufficient material)\n";
    EXPECT_EQ(afterDump(xboard("force\nsetboard " + std::string(bareRoyals) + "\ndraw\n")),
              insufficient + "offer draw\n" + insufficient);
}

TEST(XboardGame, EngineRepliesAndPlaysTheColourItIsGiven) {
    Session s;
    s.send("xboard\nnew\nnopost\nsd 2\nusermove e2e4\n");
    std::string out = s.lineWith("\nmove ");
    out += s.until("\n");
    std::string reply = moveAfter(out, "\nmove ");
    EXPECT_EQ(out,
              "\nreceived new\nreceived nopost\ndepth set to 2\nreceived sd\n"
              "received usermove\n\nallocated 1.28e+08\n\nmove " +
                  reply + "\n\n");
    ASSERT_EQ(reply.size(), 4u);
    EXPECT_TRUE(reply[1] == '7' || reply[1] == '8') << reply;

    // "go": the engine takes the side to move (white), then "black" and
    // "white" make it move for that colour at once.
    for (const char* command : {"go", "black", "white"}) {
        s.send(std::string(command) + "\n");
        std::string next = s.lineWith("\nmove ");
        next += s.until("\n");
        std::string move = moveAfter(next, "\nmove ");
        EXPECT_EQ(next, "received " + std::string(command) + "\n\nallocated 1.28e+08\n\nmove " +
                            move + "\n\n");
    }
    // "force": the engine no longer moves.
    s.send("force\nping 4\n");
    EXPECT_EQ(s.until("pong 4\n"), "received force\nreceived ping\npong 4\n");
    s.send("quit\n");
    EXPECT_EQ(s.end(), "received quit\n");
}

TEST(XboardGame, ClocksGoToTheEnginesColour) {
    // The allotment printed by the search shows which clock the engine used.
    struct Case {
        const char* lines;
        const char* allocated;
    } cases[] = {
        {"time 600\notim 900\nusermove e2e4\n", "199"},  // black: 6000 / 30 - 1
        {"otim 600\ntime 900\nusermove e2e4\n", "299"},
        {"time 600\notim 900\ngo\n", "199"},                               // white
        {"level 0 0:20 0.1\ntime 300\notim 300\nusermove e2e4\n", "200"},  // + 100 ms
        {"level 40 5 0\ntime 300\notim 300\nusermove e2e4\n", "-925"},
        {"st 1\nusermove e2e4\n", "800"},
        {"sd 1\ntime 300\notim 300\nusermove e2e4\n", "99"},  // "time" cancels "sd"
        {"time 300\notim 300\nsd 1\nusermove e2e4\n", "1.28e+08"},
    };
    for (const Case& c : cases) {
        Session s;
        s.send(std::string("xboard\nnew\nnopost\n") + c.lines);
        std::string out = s.lineWith("\nmove ");
        EXPECT_NE(out.find(std::string("\nallocated ") + c.allocated + "\n"), std::string::npos)
            << c.lines << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(XboardGame, MovesToGoCountsDownAndRefills) {
    Session s;
    s.send("xboard\nnew\nnopost\nlevel 1 5 0\ntime 30\notim 30\nusermove e2e4\n");
    std::string out = s.lineWith("\nmove ");
    out += s.until("\n\n");
    EXPECT_NE(out.find("received level\nmovestogo = 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nallocated -700\n"), std::string::npos) << out;  // 300 - 1 - 999
    EXPECT_TRUE(out.ends_with("\n movestogo 0\n\n")) << out;
    // Refilled to 1 for the next engine move.
    s.send("go\n");
    out = s.lineWith("\nmove ");
    out += s.until("\n\n");
    EXPECT_NE(out.find("\nallocated -700\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\n movestogo 0\n\n")) << out;
    s.send("quit\n");
    s.end();
}

TEST(XboardGame, ThinkingLinesFollowPost) {
    static const std::regex thinking("\n([0-9]+) -?[0-9]+ [0-9]+ [0-9]+( [a-h][1-8][a-h][1-8])+");
    auto thinkingDepths = [](const std::string& setup) {
        Session s;
        s.send("xboard\nnew\n" + setup + "usermove e2e4\n");
        std::string out = s.lineWith("\nmove ");
        s.send("quit\n");
        s.end();
        std::string depths;
        for (std::sregex_iterator i(out.begin(), out.end(), thinking), e; i != e; ++i)
            depths += (*i)[1].str() + ",";
        return depths;
    };
    EXPECT_EQ(thinkingDepths("sd 2\n"), "1,2,");
    EXPECT_EQ(thinkingDepths("nopost\nsd 2\n"), "");
    EXPECT_EQ(thinkingDepths("nopost\npost\nsd 2\n"), "1,2,");
    EXPECT_EQ(thinkingDepths("nopost\nlevel 0 5 0\nsd 2\n"), "1,2,");  // "level" resets post
}

TEST(XboardGame, InputCutsTheSearchShortAndTheEngineThinksAgain) {
    Session s;
    s.send("xboard\nnew\ngo\n");
    std::string out = s.until("\n3 ");
    s.send("ping 2\n");
    out += s.until("pong 2\n");
    out += s.until("\n3 ");
    s.send("force\n");
    out += s.until("received force\n");
    s.send("ping 3\n");
    out += s.until("pong 3\n");
    EXPECT_EQ(dropThinking(out),
              "\nreceived new\nreceived go\n\nallocated 1.28e+08\n"
              "\nreceived ping\npong 2\n"
              "\nallocated 1.28e+08\n"
              "\nreceived force\n"
              "received ping\npong 3\n");
    s.send("quit\n");
    EXPECT_EQ(s.end(), "received quit\n");
}

TEST(XboardGame, EndOfInputWhileThinkingEndsTheEngine) {
    Session s;
    s.send("xboard\nnew\ngo\n");
    s.until("\n2 ");
    std::string rest = s.end(5000);
    EXPECT_EQ(rest.find("move "), std::string::npos) << rest;
}

TEST(XboardGame, MateByTheEngineEndsItsPlay) {
    Session s;
    s.send("xboard\nsetboard k7/8/8/8/8/8/8/1Q5K w - - 0 1\nnopost\nsd 2\ngo\n");
    std::string out = s.until(results[1]);
    std::string move = moveAfter(out, "\nmove ");
    EXPECT_TRUE(move == "b1b7" || move == "b1b8") << out;
    EXPECT_EQ(afterDump(out),
              "received nopost\ndepth set to 2\nreceived sd\nreceived go\n"
              "\nallocated 1.28e+08\n\nmove " +
                  move + "\n\n" + results[1]);
    s.send("ping 1\n");
    EXPECT_EQ(s.until("pong 1\n" + results[1]), "received ping\npong 1\n" + results[1]);
    s.send("quit\n");
    s.end();
}

TEST(XboardGame, NegativeClockMovesAtOnce) {
    // A GUI reports a clock slightly below 0 after an overrun: as 0.
    Session s;
    s.send("xboard\nnew\nnopost\ntime -5\notim 3000\nusermove e2e4\n");
    std::string out = s.lineWith("\nmove ");
    EXPECT_NE(out.find("received time\ntime -5\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nallocated -1\n"), std::string::npos) << out;
    s.send("quit\n");
    s.end();
}

TEST(XboardGame, LevelWithoutClockUsesTheLevelsBaseAndIncrement) {
    // No "time" before the engine's move: the level is the clock.
    struct Case {
        const char* level;
        const char* allocated;
    } cases[] = {
        {"level 0 0 1\n", "1000"},  // 0 / 30 + 1000 ms
        {"level 0 1 0\n", "1999"},  // 60000 / 30 - 1 (no increment)
        {"level 40 1 0\n", "500"},  // (60000 - 40) / 40 - 999
    };
    for (const Case& c : cases) {
        Session s;
        s.send(std::string("xboard\nnew\nnopost\n") + c.level + "go\n");
        std::string out = s.lineWith("\nmove ");
        EXPECT_NE(out.find(std::string("\nallocated ") + c.allocated + "\n"), std::string::npos)
            << c.level << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(XboardGame, ARestartedSearchKeepsItsStartTime) {
    // Input during the search interrupts it; the search that starts again
    // on the same position and clock counts its time from the first start,
    // as its thinking lines show, and moves within the first allotment.
    static const std::regex thinking("\n[0-9]+ -?[0-9]+ ([0-9]+) [0-9]+");
    Session s;
    s.send("xboard\nnew\ntime 6000\notim 6000\ngo\n");  // 60000 / 30 - 1 = 1999 ms
    s.until("\n2 ");
    pause(400);
    s.send("ping 1\n");
    std::string out = s.until("pong 1\n");
    out = s.lineWith("\nmove ");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(out, first, thinking)) << out;
    EXPECT_GE(std::stoi(first[1].str()), 40) << out;  // centiseconds since "go"
    s.send("quit\n");
    s.end();
}

// A mate in two for white: the queen checks on e8, then mates.
constexpr const char* mateInTwo = "k7/8/8/8/8/8/4Q3/7K w - - 0 1";

TEST(XboardAnalysis, ShowsMatesAndReanalysesEveryNewPosition) {
    // In either style of play.
    for (const std::string style : {"", "option Style=Strong\n"}) {
        SCOPED_TRACE(style);
        Session s;
        s.send("xboard\nprotover 2\n" + style + "force\nsetboard " + std::string(mateInTwo) +
               "\npost\nanalyze\n");
        std::string first = s.until(" 100002 ");  // mate in 2 moves for the side to move
        // "." is answered while the search goes on, with the nodes the
        // style's search has counted, its depth and the root moves.
        s.send(".\n");
        std::string status = s.lineWith("stat01: ");
        static const std::regex stat01(
            "stat01: [0-9]+ [1-9][0-9]* [1-9][0-9]* [0-9]+ [1-9][0-9]*( [a-h][1-8][a-h][1-8])?\n");
        EXPECT_TRUE(std::regex_search(status, stat01)) << status;
        EXPECT_EQ(status.find("allocated"), std::string::npos) << status;  // no restart
        // A move: the new position is analysed (black to move, mated in 1).
        s.send("usermove e2e8\n");
        std::string second = s.until(" -100001 ");
        EXPECT_NE(second.find("received usermove\n\nallocated 1.28e+08\n"), std::string::npos)
            << second;
        // Taken back: the first position again.
        s.send("undo\n");
        std::string third = s.until(" 100002 ");
        EXPECT_NE(third.find("received undo\n"), std::string::npos) << third;
        // "exit" ends the analysis; the engine waits and plays nothing.
        s.send("exit\nping 3\n");
        std::string after = s.until("pong 3\n");
        EXPECT_EQ(after.find("\nmove "), std::string::npos) << after;
        s.send("ping 4\n");
        EXPECT_EQ(s.until("pong 4\n"), "received ping\npong 4\n");
        s.send("quit\n");
        EXPECT_EQ(s.end(), "received quit\n");
    }
}

// The scores of the thinking lines of depths 1 .. depth, read as they come.
// The wait is long: the sanitizer build on a loaded machine takes many
// seconds to reach the deeper iterations.
std::vector<int> analysisScores(Session& s, int depth) {
    static const std::regex line("\n([0-9]+) (-?[0-9]+) [0-9]+ [0-9]+ ");
    std::string text = s.until("\n" + std::to_string(depth) + " ", 120000);
    text += s.until("\n");
    std::vector<int> scores;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        scores.push_back(std::stoi((*it)[2].str()));
    return scores;
}

// Every mate among scores is expected, and so is every score from depth from
// on (and the last one always).
void expectMate(const std::vector<int>& scores, int expected, int from, const char* phase) {
    for (std::size_t d = 1; d <= scores.size(); ++d) {
        const int score = scores[d - 1];
        if (score >= 100000 || score <= -100000 || static_cast<int>(d) >= from ||
            d == scores.size())
            EXPECT_EQ(score, expected) << phase << ", depth " << d;
    }
}

TEST(XboardAnalysis, MatesKeepTheirDistanceAfterMovesAndTakeBacks) {
    // A position analysed, then the position after some moves, then the
    // first one again after the moves are taken back: each mate shown is a
    // mate in that many moves, whatever the table still holds from the other
    // positions. The classic style shows it at every depth from the one that
    // first finds it; the strong style, which may need a few plies more to
    // see it again, never shows a wrong one.
    struct Case {
        const char* fen;
        const char* moves;   // usermoves played during the analysis
        int plies;           // how many
        const char* back;    // what takes them back
        int before, after;   // the scores at the first and second position
        int depth;           // the last depth read of each analysis
        int firstMateDepth;  // the first analysis shows the mate from this depth on
    } cases[] = {
        {"6k1/4q3/8/8/8/8/8/K7 b - - 0 1", "usermove e7e1\n", 1, "undo\n", 100002, -100001, 10, 2},
        {mateInTwo, "usermove e2e8\n", 1, "undo\n", 100002, -100001, 10, 2},
        {"6k1/4q3/8/8/8/8/8/K7 b - - 0 1", "usermove e7e1\nusermove a1b3\n", 2, "remove\n", 100002,
         100001, 10, 2},
    };
    for (const bool strong : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(strong ? "Strong: " : "Classic: ") + c.fen);
            Session s;
            s.send(std::string("xboard\nprotover 2\n") + (strong ? "option Style=Strong\n" : "") +
                   "force\nsetboard " + c.fen + "\npost\nanalyze\n");
            const int last = c.depth;
            expectMate(analysisScores(s, c.depth), c.before, strong ? last : c.firstMateDepth,
                       "first");
            s.send(c.moves);
            for (int i = 0; i < c.plies; ++i) s.until("received usermove\n\nallocated");
            expectMate(analysisScores(s, c.depth), c.after, strong ? last : 1, "after the moves");
            s.send(c.back);
            s.until("allocated");
            expectMate(analysisScores(s, c.depth), c.before, strong ? last : 1, "taken back");
            s.send("exit\nquit\n");
            s.end();
        }
    }
}

TEST(XboardAnalysis, QuitEndsTheEngineAndNewStaysInAnalysis) {
    Session s;
    s.send("xboard\nforce\nsetboard " + std::string(mateInTwo) + "\nanalyze\n");
    s.until(" 100002 ");
    s.send("new\n");
    std::string out = s.until("received new\n");
    out += s.until("\nallocated 1.28e+08\n");  // the start position, analysed
    out += s.until(" d2d4");
    s.send("quit\n");
    std::string rest = s.end();
    EXPECT_EQ(rest.find("\nmove "), std::string::npos) << rest;
    EXPECT_NE(rest.find("received quit\n"), std::string::npos) << rest;
}

TEST(XboardSettings, MemoryOptionsHintAndVariant) {
    // "memory N" sizes the table as Hash does; "option NAME=VALUE" sets an
    // option of the dialog; "hint" names the reply the last line expects.
    EXPECT_EQ(xboard("memory 32\n"
                     "memory 1\n"
                     "option KingSafety=200\n"
                     "option OwnBook=0\n"
                     "option Clear Hash\n"
                     "option Unknown=1\n"
                     "variant knightmate\n"
                     "hint\n"),
              "\nnumelem = 1333333\nHash size 32000 kB\n"
              "\nnumelem = 166666\nHash size 3999.98 kB\n"
              "\nKing safety adjusted to 200\n"
              " not using book\n"
              "Error (unknown option): Unknown=1\n"
              "received hint\n");
    Session s;
    s.send("xboard\nnew\nnopost\nsd 3\nusermove e2e4\n");
    std::string reply = moveAfter(s.lineWith("\nmove "), "\nmove ");
    s.send("hint\n");
    std::string hint = s.lineWith("Hint: ");
    static const std::regex hintLine("received hint\nHint: [a-h][1-8][a-h][1-8]\n");
    EXPECT_TRUE(std::regex_search(hint, hintLine)) << hint;
    s.send("quit\n");
    s.end();
}

// Under xboard a bad EvalFile is told to the user; the network in use stays
// and the engine goes on answering.
TEST(Xboard, BadEvalFileIsToldToTheUser) {
    const std::string missing = std::string(TARN_TEST_DATA) + "/no-such.nnue";
    const std::string out =
        session("xboard\nprotover 2\noption EvalFile=" + missing + "\noption Use NNUE=1\nping 3\n");
    const std::string told =
        "telluser EvalFile " + missing + ": cannot be opened; the network in use stays (checksum ";
    const std::size_t at = out.find(told);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at + told.size() + 16, 2), ")\n");
    EXPECT_NE(out.find("pong 3\n", at), std::string::npos) << out;
}
