// End-to-end tests of the UCI front end and of the input it reads while it
// searches.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "protocol_test_helpers.h"

using namespace prototest;

namespace {

// One search in a fresh engine: the output of "go" (times masked) after the
// given lines (whose own searches are passed over); the engine quits
// afterwards.
std::string searchAfter(const std::string& lines, const std::string& go = "go depth 2") {
    Session s;
    s.send("uci\n");
    s.until("uciok\n");
    s.send(lines + go + "\n");
    for (std::size_t at = lines.find("go "); at != std::string::npos;
         at = lines.find("go ", at + 1))
        s.lineWith("\nbestmove ");
    std::string out = s.lineWith("\nbestmove ");
    s.send("quit\n");
    s.end();
    return maskTimes(out);
}

}  // namespace

TEST(Uci, CommandsWithoutSearch) {
    EXPECT_EQ(session("uci\n"
                      "isready\n"
                      "ISREADY\n"
                      "uci\n"
                      "stop\n"
                      "ponderhit\n"
                      "foo bar\n"
                      "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n"
                      "\n"
                      "  \t \r\n"
                      "ucinewgame\n"
                      "UciNewGame\n"
                      "position startpos moves e2e4\n"
                      "isready\n"
                      "quit\n"
                      "isready\n"),
              uciAnswer +
                  "readyok\n"
                  "readyok\n"
                  "id name Tarn_v62\nid author Orvek\nuciok\n"
                  "\nunknown command stop\n"
                  "\nunknown command ponderhit\n"
                  "\nunknown command foo\n"
                  "readyok\n");
}

TEST(Uci, PositionsThatAreTheSame) {
    // Each pair sets the same position in two ways that build the piece
    // list alike (so move order, and with it every node count, must agree).
    const std::string promote = "position fen 8/P7/8/8/8/8/8/k3K3 w - - 0 1 moves ";
    struct Case {
        std::string a, b;
    } cases[] = {
        {"", "position startpos\n"},
        {"position\n", "position startpos moves\n"},
        // A new game: the start position and an empty table.
        {"position startpos moves e2e4\ngo depth 3\nucinewgame\n", ""},
        // Promotions: the fifth letter chooses; the commoner as m or n. The
        // new piece takes the pawn's place in the list, as the FEN's does.
        {promote + "a7a8q\n", "position fen Q7/8/8/8/8/8/8/k3K3 b - - 0 1\n"},
        {promote + "a7a8r\n", "position fen R7/8/8/8/8/8/8/k3K3 b - - 0 1\n"},
        {promote + "a7a8m\n", "position fen N7/8/8/8/8/8/8/k3K3 b - - 0 1\n"},
        {promote + "a7a8n\n", "position fen M7/8/8/8/8/8/8/k3K3 b - - 0 1\n"},
        // A move that cannot be played is skipped; the ones after it count.
        {"position startpos moves e2e5 e2e4\n", "position startpos moves e2e4\n"},
        // Line ends as GUIs on other systems send them.
        {"position startpos moves e2e4 e7e5\r\n", "position startpos moves e2e4 e7e5\n"},
        // A FEN that fails its count check leaves the position as it was.
        {"position startpos moves d2d4\nposition fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4\n",
         "position startpos moves d2d4\n"},
        {"position startpos moves d2d4\nposition fen kk6/8/8/8/8/8/8/K7 b - - 0 1\n",
         "position startpos moves d2d4\n"},
    };
    for (const Case& c : cases) {
        std::string a = searchAfter(c.a), b = searchAfter(c.b);
        // The rejected FEN is answered in one info string line.
        std::size_t info = a.find("info string ");
        if (info != std::string::npos) a.erase(info, a.find('\n', info) + 1 - info);
        EXPECT_EQ(a, b) << "A: " << c.a << "B: " << c.b;
        EXPECT_NE(b.find("info depth 2 "), std::string::npos) << b;
    }
}

TEST(Uci, MovesListsPlayLikeXboardUserMoves) {
    // The same FEN and moves through both front ends: equal searches.
    struct Case {
        std::string fen, moves;
    } cases[] = {
        {startFen, "e2e4 e7e5 e1f3"},
        {startFen, "e2e4 a7a6 e4e5 d7d5 e5d6"},                               // en passant
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1 e8c8"},  // castling
        {"4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1", "b7b8m g2g1n"},
    };
    static const std::regex uciLine(
        "info depth ([0-9]+) seldepth [0-9]+ score cp (-?[0-9]+) time [^ ]+ nodes ([0-9]+) nps "
        "[^ ]+ hashfull [0-9]+ depth [0-9]+ pv");
    static const std::regex xbLine("(^|\n)([0-9]+) (-?[0-9]+) [0-9]+ ([0-9]+)");
    for (const Case& c : cases) {
        std::string uci = searchAfter("position fen " + c.fen + " moves " + c.moves + "\n");
        uci = std::regex_replace(uci, uciLine, "$1 $2 $3");
        uci = uci.substr(0, uci.find("\n\nbestmove"));

        Session s;
        std::string input = "xboard\nforce\nsetboard " + c.fen + "\nnopost\npost\nsd 2\n";
        std::istringstream moves(c.moves);
        for (std::string move; moves >> move;) input += "usermove " + move + "\n";
        s.send(input);
        s.until("received sd\n");
        s.send("go\n");
        std::string xb = s.lineWith("\nmove ");
        s.send("quit\n");
        s.end();
        xb = std::regex_replace(xb.substr(xb.find("\nallocated")), xbLine, "$1$2 $3 $4");
        xb = xb.substr(0, xb.find("\n\nmove"));
        EXPECT_EQ(uci, xb) << c.fen << " moves " << c.moves;
        EXPECT_NE(uci.find("\n2 "), std::string::npos) << uci;
    }
}

TEST(Uci, BadFenAndBadMovesAreAnswered) {
    std::string dir = makeScratchDir();
    std::string out = session(
        "uci\n"
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1\n"
        "position startpos moves e2e5 e2e4\n"
        "position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1e2 e1c2\n"
        "isready\n",
        dir);
    ASSERT_EQ(out.substr(0, uciAnswer.size() + 12), uciAnswer + "info string ");
    std::string rest = out.substr(out.find('\n', uciAnswer.size()) + 1);
    // e1e2 is no move of the royal piece; e1c2 leaves it attacked by the rook.
    EXPECT_EQ(rest, "\nillegal move!\nreadyok\n");
    EXPECT_EQ(readFile(dir + "/log.txt"),
              "\nnot understoodposition startpos moves e2e5 e2e4\n"
              "\nnot understoodposition fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1e2 e1c2\n"
              "\nnot understoodposition fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1e2 e1c2\n");
}

TEST(Uci, GoArguments) {
    // The allotment written by the search shows the values read.
    struct Case {
        const char* lines;
        const char* allocated;
    } cases[] = {
        {"go wtime 3000 btime 60000 winc 10 binc 20\n", "110"},  // 3000 / 30 + 10
        {"position startpos moves e2e4\ngo wtime 60000 btime 600 winc 10 binc 20\n", "40"},
        {"go movetime 250\n", "50"},
        {"go wtime 2000 btime 2000 winc 100 binc 100 movestogo 2\n", "101"},
        {"go depth 1 wtime 1000\n", "1.28e+08"},
        {"go nodes 3000\n", "1.28e+08"},
        // Only spaces separate the tokens; the last one carries the line end.
        {"go  movetime   250 \n", "50"},
        {"go searchmoves e2e4 d2d4 movetime 250\n", "50"},
        {"go foo movetime 250 bar\n", "50"},
    };
    for (const Case& c : cases) {
        std::string out = searchAfter("", c.lines);
        EXPECT_NE(out.find(std::string("\nallocated ") + c.allocated + "\n"), std::string::npos)
            << c.lines << out;
        EXPECT_NE(out.find("\nbestmove "), std::string::npos) << out;
    }
}

TEST(Uci, GoDepthLimits) {
    // Deepest iteration reported for each "go".
    struct Case {
        std::string lines;
        int deepest;
    } cases[] = {
        {"go depth 3\n", 3},
        {"go depth 1 movetime\n", 1},  // a keyword without its value
                                       // changes nothing
        {"go mate 1\n", 1},
        {"go mate 2\n", 3},
        {"go mate 3 depth 2\n", 2},
        {"go depth 4 mate 1\n", 1},
    };
    for (const Case& c : cases) {
        std::string out = searchAfter("", c.lines);
        for (int d = 1; d <= 5; ++d) {
            bool reported = out.find("info depth " + std::to_string(d) + " ") != std::string::npos;
            EXPECT_EQ(reported, d <= c.deepest) << c.lines << out;
        }
    }
    // A mate in one (b1b7 or b1b8) is found and scored as such.
    std::string mate = searchAfter("position fen k7/8/8/8/8/8/8/1Q5K w - - 0 1\n", "go depth 2");
    std::string move = moveAfter(mate, "\nbestmove ");
    EXPECT_TRUE(move == "b1b7" || move == "b1b8") << mate;
    EXPECT_NE(mate.find(" score mate 1 "), std::string::npos) << mate;
}

TEST(UciPolling, IsreadyDuringSearchIsAnsweredAndTheSearchGoesOn) {
    Session s;
    s.send("uci\ngo infinite\n");
    s.until("info depth 2 ");
    s.send("isready\n");
    std::string out = s.until("readyok\n");
    EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
    EXPECT_EQ(out.find("ufo"), std::string::npos) << out;
    pause(50);
    s.send("stop\n");
    out = s.lineWith("\nbestmove ");
    EXPECT_NE(out.find(" had an interrupt stop\n"), std::string::npos) << out;
    EXPECT_LT(out.find(" had an interrupt stop\n"), out.find("\nbestmove ")) << out;
    s.send("quit\n");
    EXPECT_EQ(s.end(), "");
}

TEST(UciPolling, OtherLinesStopTheSearchAndAreExecutedAfterIt) {
    Session s;
    s.send("uci\ngo infinite\n");
    s.until("info depth 2 ");
    // Two lines in one write: both are executed, in order.
    s.send("position startpos moves e2e4\ngo depth 1\n");
    std::string first = s.lineWith("\nbestmove ");
    EXPECT_NE(first.find(" had a ufo position startpos moves e2e4\n"), std::string::npos) << first;
    std::string second = s.lineWith("\nbestmove ");
    EXPECT_NE(second.find("\nallocated 1.28e+08\n"), std::string::npos) << second;
    EXPECT_NE(second.find("info depth 1 "), std::string::npos) << second;
    // The second search was for black.
    std::string reply = moveAfter(second, "\nbestmove ");
    ASSERT_EQ(reply.size(), 4u) << second;
    EXPECT_TRUE(reply[1] == '7' || reply[1] == '8') << reply;
    // "stop" and a further line in one read: the line is kept.
    s.send("go infinite\n");
    s.until("info depth 2 ");
    s.send("stop\nisready\n");
    std::string out = s.until("readyok\n");
    EXPECT_LT(out.find(" had an interrupt stop\n"), out.find("\nbestmove ")) << out;
    EXPECT_LT(out.find("\nbestmove "), out.find("readyok\n")) << out;
    s.send("quit\n");
    EXPECT_EQ(s.end(), "");
}

TEST(UciPolling, PonderhitTurnsThePonderSearchIntoATimedOne) {
    Session s;
    s.send("uci\ngo ponder wtime 1000 btime 1000\n");
    std::string before = s.until("info depth 2 ");
    pause(300);  // a timed search would have ended by now
    s.send("ponderhit\n");
    std::string out = s.lineWith("\nbestmove ");
    EXPECT_EQ(before.find("bestmove"), std::string::npos) << before;
    EXPECT_NE(out.find(" had a phit\n"), std::string::npos) << out;
    EXPECT_LT(out.find(" had a phit\n"), out.find("\nbestmove ")) << out;
    s.send("quit\n");
    s.end();
}

TEST(UciPolling, EndlessSearchesAnswerOnlyWhenTheGuiEndsThem) {
    // A ponder search with a time limit, and endless searches of positions
    // without a legal move, wait for "stop" or "ponderhit" however soon they
    // are done; "isready" is answered meanwhile.
    struct Case {
        std::string setup, go, end, answer;
    } cases[] = {
        {"", "go ponder movetime 100", "stop", " had an interrupt stop\n"},
        {"position fen 7K/8/8/8/8/8/1N6/k7 b - - 0 1\n", "go infinite", "stop",
         " had an interrupt stop\n\nbestmove 0000\n"},
        {"position fen 7K/8/8/8/8/8/1N6/k7 b - - 0 1\n", "go ponder wtime 1000 btime 1000",
         "ponderhit", " had a phit\n\nbestmove 0000\n"},
    };
    for (const Case& c : cases) {
        Session s;
        s.send("uci\n" + c.setup + c.go + "\n");
        pause(400);
        s.send("isready\n");
        std::string waiting = s.until("readyok\n");
        EXPECT_EQ(waiting.find("bestmove"), std::string::npos) << c.go << waiting;
        s.send(c.end + "\n");
        std::string out = s.lineWith("\nbestmove ");
        EXPECT_NE(out.find(c.answer), std::string::npos) << c.go << out;
        s.send("stop\nquit\n");
        EXPECT_EQ(s.end(), "\nunknown command stop\n") << c.go;
    }
}

TEST(UciPolling, SearchesRunWhileTheInputStaysOpenAndStopEndsThem) {
    // With nothing to read, the poll sees no input (not its end): a search
    // to a depth gets there, and an endless one goes on until "stop", in
    // either style.
    for (const std::string style : {"", "setoption name Style value Strong\n"}) {
        SCOPED_TRACE(style);
        Session s;
        s.send("uci\n" + style + "position startpos\ngo depth 9\n");
        std::string out = s.lineWith("\nbestmove ");
        EXPECT_NE(out.find("info depth 9 "), std::string::npos) << out;
        s.send("go infinite\n");
        pause(1500);
        s.send("isready\n");
        out = s.until("readyok\n");
        EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
        EXPECT_NE(out.find("info depth 6 "), std::string::npos) << out;
        s.send("stop\n");
        out = s.lineWith("\nbestmove ");
        EXPECT_NE(out.find(" had an interrupt stop\n"), std::string::npos) << out;
        s.send("quit\n");
        EXPECT_EQ(s.end(), "");
    }
}

TEST(UciPolling, ReportedTimesCountFromTheStartOfTheSearch) {
    // "ponderhit" moves the base of the iteration rule half a second ahead;
    // the times reported still count from "go".
    Session s;
    s.send("uci\ngo ponder wtime 3000 btime 3000\n");
    s.until("info depth 1 ");
    s.send("ponderhit\n");
    std::string out = s.lineWith("\nbestmove ");
    EXPECT_NE(out.find(" had a phit\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(" time -"), std::string::npos) << out;
    s.send("quit\n");
    s.end();
}

TEST(Uci, NegativeOwnClockMovesAtOnce) {
    // A GUI reports a clock slightly below 0 after an overrun: as 0, also
    // the opponent's (which does not make the clocks count as not given).
    struct Case {
        const char* go;
        const char* allocated;
    } cases[] = {
        {"go wtime -100 btime 5000", "-1"},       // 0 / 30 - 1
        {"go wtime 5000 btime -100", "165.667"},  // 5000 / 30 - 1
    };
    for (const Case& c : cases) {
        Session s;
        s.send("uci\n" + std::string(c.go) + "\n");
        std::string out = s.lineWith("\nbestmove ");
        EXPECT_NE(out.find(std::string("\nallocated ") + c.allocated + "\n"), std::string::npos)
            << c.go << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(Uci, LongPositionLineIsReadWhole) {
    // 20,000 plies of royal pieces jumping out and back, then e2e4: the same
    // position, piece list and (after a pawn move) search as the short line.
    std::string moves;
    for (int i = 0; i < 5000; ++i) moves += " e1d3 e8d6 d3e1 d6e8";
    ASSERT_GT(moves.size(), 65535u);
    EXPECT_EQ(searchAfter("position startpos moves" + moves + " e2e4\n", "go depth 3"),
              searchAfter("position startpos moves e1d3 e8d6 d3e1 d6e8 e2e4\n", "go depth 3"));
}

TEST(UciPolling, QuitAndEndOfInputDuringSearchEndTheEngine) {
    {
        Session s;
        s.send("uci\ngo infinite\n");
        s.until("info depth 2 ");
        s.send("quit\n");
        std::string rest = s.end(5000);
        ASSERT_GE(rest.size(), 24u);
        EXPECT_EQ(rest.substr(rest.size() - 24), " had an interrupt  quit\n") << rest;
        EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
    }
    {
        Session s;
        s.send("uci\ngo infinite\n");
        s.until("info depth 2 ");
        std::string rest = s.end(5000);  // closes the input: must exit promptly with 0
        EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
    }
}

// Thinking lines of one search in a fresh engine, by depth: the root moves of
// each depth's lines, in the order written.
std::vector<std::vector<std::string>> rootMovesByDepth(const std::string& out) {
    static const std::regex info("info depth ([0-9]+) .*? pv ([a-h][1-8][a-h][1-8][qrbm]?)");
    std::vector<std::vector<std::string>> byDepth;
    for (std::sregex_iterator i(out.begin(), out.end(), info), e; i != e; ++i) {
        const std::size_t d = std::stoul((*i)[1].str());
        if (byDepth.size() < d) byDepth.resize(d);
        byDepth[d - 1].push_back((*i)[2].str());
    }
    return byDepth;
}

TEST(UciAnalysis, InfoFieldsAndMateScores) {
    const std::string mate =
        searchAfter("position fen k7/8/8/8/8/8/4Q3/7K w - - 0 1\n", "go depth 4");
    static const std::regex line(
        "info depth ([0-9]+) seldepth [0-9]+ score mate 2 time T nodes [0-9]+ nps T "
        "hashfull [0-9]+ depth [0-9]+ pv e2e8");
    EXPECT_TRUE(std::regex_search(mate, line)) << mate;
    const std::string mated =
        searchAfter("position fen k3Q3/8/8/8/8/8/8/7K b - - 0 1\n", "go depth 3");
    EXPECT_NE(mated.find(" score mate -1 "), std::string::npos) << mated;
    // The root move being searched, once the search takes a second.
    Session s;
    s.send("uci\ngo infinite\n");
    std::string out = s.until("info currmove ");
    out += s.lineWith(" currmovenumber ");
    static const std::regex currmove("info currmove [a-h][1-8][a-h][1-8] currmovenumber [0-9]+\n");
    EXPECT_TRUE(std::regex_search(out, currmove)) << out;
    s.send("stop\nquit\n");
    s.end();
}

TEST(UciAnalysis, MultiPvGivesDistinctRootMovesInOrderOfScore) {
    const std::string out = searchAfter("setoption name MultiPV value 3\n", "go depth 4");
    const auto byDepth = rootMovesByDepth(out);
    ASSERT_EQ(byDepth.size(), 4u) << out;
    for (const auto& moves : byDepth) {
        ASSERT_EQ(moves.size(), 3u) << out;
        EXPECT_NE(moves[0], moves[1]);
        EXPECT_NE(moves[0], moves[2]);
        EXPECT_NE(moves[1], moves[2]);
    }
    static const std::regex scored("multipv ([123]) score cp (-?[0-9]+)");
    std::vector<int> scores;
    for (std::sregex_iterator i(out.begin(), out.end(), scored), e; i != e; ++i)
        scores.push_back(std::stoi((*i)[2].str()));
    ASSERT_EQ(scores.size(), 12u);
    for (std::size_t k = 0; k < 12; k += 3)
        EXPECT_TRUE(scores[k] >= scores[k + 1] && scores[k + 1] >= scores[k + 2]) << out;
    // The best line's move is the one played.
    EXPECT_EQ(moveAfter(out, "\nbestmove ").substr(0, 4), byDepth.back()[0]);
}

TEST(UciAnalysis, SearchmovesRestrictsTheRoot) {
    const std::string out = searchAfter("", "go depth 3 searchmoves a2a3 h2h4");
    for (const auto& moves : rootMovesByDepth(out))
        for (const std::string& m : moves) EXPECT_TRUE(m == "a2a3" || m == "h2h4") << out;
    const std::string best = moveAfter(out, "\nbestmove ").substr(0, 4);
    EXPECT_TRUE(best == "a2a3" || best == "h2h4") << out;
}

TEST(UciAnalysis, BestmoveNamesThePonderMove) {
    const std::string out = searchAfter("", "go depth 3");
    static const std::regex last("info depth 3 .* pv ([a-h1-8]{4}) ([a-h1-8]{4})");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, last)) << out;
    EXPECT_NE(out.find("\nbestmove " + m[1].str() + " ponder " + m[2].str() + "\n"),
              std::string::npos)
        << out;
}

TEST(UciAnalysis, ClearHashEmptiesTheTable) {
    // A search after Clear Hash or ucinewgame searches as in an empty table:
    // the same nodes after either, and not the fewer of a full table (a
    // system call that reports clearing without doing it left 1,343 nodes of
    // 1,125,007).
    const std::string fresh = secondSearchNodes("ucinewgame\n");
    EXPECT_EQ(secondSearchNodes("setoption name Clear Hash\n"), fresh);
    EXPECT_NE(secondSearchNodes(""), fresh);
    const std::string strong = "setoption name Style value Strong\n";
    const std::string cleared = secondSearchNodes("ucinewgame\n", nullptr, strong);
    EXPECT_EQ(secondSearchNodes("setoption name Clear Hash\n", nullptr, strong), cleared);
    EXPECT_NE(secondSearchNodes("", nullptr, strong), cleared);
}

TEST(UciAnalysis, SkillLevelLooksLessDeepAndKeepsMaterial) {
    // Level 0 looks one ply deep; level 10 four, and never leaves the queen
    // en prise for a move that scores a pawn or more less.
    // In either style of play.
    for (const std::string style : {"", "setoption name Style value Strong\n"}) {
        SCOPED_TRACE(style);
        std::string out = searchAfter(style + "setoption name Skill Level value 0\n",
                                      "go wtime 60000 btime 60000");
        EXPECT_EQ(rootMovesByDepth(out).size(), 1u) << out;
        for (int run = 0; run < 5; ++run) {
            out = searchAfter(style +
                                  "setoption name Skill Level value 10\n"
                                  "position fen 4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1\n",
                              "go wtime 60000 btime 60000");
            EXPECT_LE(rootMovesByDepth(out).size(), 4u) << out;
            EXPECT_NE(out.find("\nbestmove d1d5"), std::string::npos) << out;
        }
    }
}

TEST(UciAnalysis, AFoundMateEndsATimedSearch) {
    // A mate in 2 is proved at depth 3: a search on a minute's clock plays.
    const std::string out =
        searchAfter("position fen k7/8/8/8/8/8/4Q3/7K w - - 0 1\n", "go wtime 60000 btime 60000");
    EXPECT_EQ(rootMovesByDepth(out).size(), 3u) << out;
    EXPECT_NE(out.find("\nbestmove e2e8"), std::string::npos) << out;
}

TEST(UciAnalysis, WinDrawLossOnlyWithTheOptionAndSummingToAThousand) {
    // Off by default: no wdl. On: every line with a score has one, per
    // mille, summing to 1000; a mate for the side to move is 1000 0 0 and
    // one against it 0 0 1000. In either style. Under xboard the option does
    // not exist and the thinking lines stay as they are.
    static const std::regex scored(
        "info depth [0-9]+ .*?score (cp|mate) (-?[0-9]+)( wdl ([0-9]+) ([0-9]+) ([0-9]+))? ");
    for (const std::string style : {"", "setoption name Style value Strong\n"}) {
        SCOPED_TRACE(style);
        for (const bool on : {false, true}) {
            const std::string options =
                style + (on ? "setoption name UCI_ShowWDL value true\n" : "");
            int lines = 0;
            for (const std::string position :
                 {"position startpos moves e2e4\n", "position fen 4k3/8/8/8/8/8/8/q3K3 w - - 0 1\n",
                  "position fen 7K/8/8/8/8/2N5/8/k7 w - - 0 1\n"}) {
                const std::string out = searchAfter(options + position, "go depth 5");
                for (std::sregex_iterator it(out.begin(), out.end(), scored), end; it != end;
                     ++it) {
                    const std::smatch& m = *it;
                    ++lines;
                    EXPECT_EQ(m[3].matched, on) << m.str();
                    if (!on || !m[3].matched) continue;
                    const int w = std::stoi(m[4].str()), d = std::stoi(m[5].str()),
                              l = std::stoi(m[6].str());
                    EXPECT_EQ(w + d + l, 1000) << m.str();
                    EXPECT_TRUE(w >= 0 && d >= 0 && l >= 0) << m.str();
                    if (m[1].str() == "mate") {
                        const bool mating = std::stoi(m[2].str()) > 0;
                        EXPECT_EQ(w, mating ? 1000 : 0) << m.str();
                        EXPECT_EQ(l, mating ? 0 : 1000) << m.str();
                    }
                }
            }
            EXPECT_GE(lines, 12);
        }
    }
    const std::string xb = session(
        "xboard\nprotover 2\noption UCI_ShowWDL=1\nnew\nforce\nsetboard 4k3/8/8/8/8/8/8/q3K3 w - - "
        "0 "
        "1\npost\nsd 3\ngo\nquit\n");
    EXPECT_NE(xb.find("Error (unknown option): UCI_ShowWDL=1\n"), std::string::npos) << xb;
    EXPECT_EQ(xb.find("wdl"), std::string::npos) << xb;
}

// The node counts of the thinking lines of out, in order.
std::vector<long long> lineNodes(const std::string& out) {
    static const std::regex info("info depth [0-9]+ .*? nodes ([0-9]+) ");
    std::vector<long long> nodes;
    for (std::sregex_iterator i(out.begin(), out.end(), info), e; i != e; ++i)
        nodes.push_back(std::stoll((*i)[1].str()));
    return nodes;
}

TEST(UciAnalysis, LimitStrengthPlaysTheStrongSearchHeldToTheElo) {
    // On a minute's clock a lower Elo searches no more nodes (the budget is
    // weighed between iterations, so two near levels may end on the same
    // one), the lowest fewer than the highest, and all fewer than full
    // strength; the strong style's search plays whichever style is set
    // (the same lines node for node); the limit takes precedence over Skill
    // Level, whose level 0 would stop at depth 1.
    const std::string position = "position fen " + std::string(startFen) + " moves e2e4 e7e5\n";
    const std::string go = "go wtime 60000 btime 60000";
    auto atElo = [&](const std::string& style, int elo, const std::string& extra = "") {
        return searchAfter("setoption name Style value " + style + "\n" + extra +
                               "setoption name UCI_LimitStrength value true\n"
                               "setoption name UCI_Elo value " +
                               std::to_string(elo) + "\n" + position,
                           go);
    };
    long long previous = 0, lowest = 0;
    for (const int elo : {1000, 1700, 2300, 2600}) {
        SCOPED_TRACE(elo);
        const std::string classic = atElo("Classic", elo), strong = atElo("Strong", elo);
        const std::vector<long long> nodes = lineNodes(classic);
        ASSERT_FALSE(nodes.empty()) << classic;
        EXPECT_EQ(nodes, lineNodes(strong));
        EXPECT_GE(nodes.back(), previous);
        previous = nodes.back();
        if (lowest == 0) lowest = previous;
    }
    EXPECT_GT(previous, lowest);
    const std::vector<long long> full = lineNodes(searchAfter(position, go));
    ASSERT_FALSE(full.empty());
    EXPECT_GT(full.back(), previous);
    EXPECT_GT(
        rootMovesByDepth(atElo("Classic", 2600, "setoption name Skill Level value 0\n")).size(),
        1u);
    // xboard offers and takes both options.
    const std::string xb = session(
        "xboard\nprotover 2\noption UCI_LimitStrength=1\noption UCI_Elo=1500\nnew\nsd 30\n"
        "usermove e2e4\nquit\n");
    EXPECT_EQ(xb.find("Error"), std::string::npos) << xb;
}

// A little-endian field of the header of the network in the binary, as its
// file has it: bytes at offset.
unsigned long long defaultHeaderField(int offset, int bytes) {
    std::ifstream in(TARN_NNUE_DEFAULT, std::ios::binary);
    unsigned char header[52] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    unsigned long long value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<unsigned long long>(header[offset + i]) << (8 * i);
    return value;
}

// Its checksum (the u64 at byte 36), as the engine prints it.
std::string defaultChecksum() {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", defaultHeaderField(36, 8));
    return text;
}

// Its shape as the engine names it, from the header: the version (u32 at
// byte 8), the inputs (byte 12, 768 a royal bucket), the output buckets
// (byte 20) and, in version 3, the activation and the mirroring (u32s at
// bytes 44 and 48). Version 2 always mirrors.
std::string defaultShape() {
    const unsigned long long version = defaultHeaderField(8, 4);
    const bool mirrored = version == 2 || (version == 3 && defaultHeaderField(48, 4) != 0);
    std::string text = "768x256, ";
    if (mirrored)
        text += std::to_string(defaultHeaderField(12, 4) / 768) + " royal buckets (mirrored), ";
    text += std::to_string(defaultHeaderField(20, 4)) + " output buckets";
    if (version == 3 && defaultHeaderField(44, 4) == 1) text += ", squared clipped ReLU";
    return text;
}

// EvalFile loads a network and says so; a file that is missing or no
// network is named with its fault, and the network in use stays, as the
// next message's checksum shows.
TEST(Uci, EvalFileLoadsANetworkOrNamesTheFault) {
    const std::string data = TARN_TEST_DATA;
    const std::string missing = data + "/no-such.nnue", fixture = data + "/nnue-fixture.nnue",
                      notNetwork = data + "/nnue-fixture.tsv";
    EXPECT_EQ(session("uci\n"
                      "setoption name EvalFile value " +
                      missing +
                      "\n"
                      "setoption name EvalFile value " +
                      fixture +
                      "  \r\n"
                      "setoption name EvalFile value " +
                      notNetwork +
                      "\n"
                      "setoption name EvalFile value default\n"
                      "isready\n"),
              uciAnswer + "info string EvalFile " + missing +
                  ": cannot be opened; the network in use stays (checksum " + defaultChecksum() +
                  ")\n"
                  "info string EvalFile " +
                  fixture +
                  ": network 768x256, 2 output buckets, checksum 2df076ddba250b12\n"
                  "info string EvalFile " +
                  notNetwork +
                  ": not a Tarn network (it does not begin with TarnNNUE); the network in use "
                  "stays (checksum 2df076ddba250b12)\n"
                  "info string EvalFile default: network " +
                  defaultShape() + ", checksum " + defaultChecksum() + "\nreadyok\n");
}

// Only a regular file of at most a network's largest size is read: a
// directory, a device, a pipe without a writer, the engine's own input or
// memory, and a huge file (sparse, beginning with a valid header) are each
// refused at once with the fault named, under both front ends, and the
// network in use plays on, also when the option comes between two searches
// of a game.
TEST(EvalFile, WhatIsNotANetworkFileIsRefusedUnreadAndWithoutWaiting) {
    const std::string dir = makeScratchDir();
    const std::string fifo = dir + "/fifo.nnue", huge = dir + "/huge.nnue";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ifstream in(TARN_NNUE_DEFAULT, std::ios::binary);
        std::ofstream out(huge, std::ios::binary);
        out << in.rdbuf();
    }
    std::filesystem::resize_file(huge, 1ull << 30);
    const std::string notRegular = "not a regular file (a directory, a device or a pipe)";
    struct Case {
        std::string file, fault;
    };
    const Case cases[] = {
        {dir, notRegular},
        {"/dev/zero", notRegular},
        {"/dev/urandom", notRegular},
        {fifo, notRegular},
        {"/dev/stdin", notRegular},
        {"/proc/self/mem", "cannot be read"},
        {huge, "too long: 1073741824 bytes, a network has at most 3154580"},
    };
    const std::string stays = "; the network in use stays (checksum " + defaultChecksum() + ")\n";
    for (const Case& c : cases) {
        Session u;
        u.send("uci\nsetoption name Style value Strong\nposition startpos\ngo depth 3\n");
        u.lineWith("\nbestmove ");
        u.send("setoption name EvalFile value " + c.file + "\nisready\n");
        EXPECT_EQ(u.until("readyok\n", 5000),
                  "info string EvalFile " + c.file + ": " + c.fault + stays + "readyok\n");
        u.send("position startpos moves e2e4\ngo depth 3\n");
        EXPECT_NE(u.lineWith("\nbestmove ").find("info depth 3 "), std::string::npos);
        u.send("quit\n");
        u.end();

        Session x;
        x.send("xboard\nprotover 2\noption EvalFile=" + c.file + "\nping 1\n");
        const std::string out = x.until("pong 1\n", 5000);
        EXPECT_NE(out.find("telluser EvalFile " + c.file + ": " + c.fault + stays),
                  std::string::npos)
            << out;
        x.send("quit\n");
        x.end();
    }
    std::filesystem::remove(huge);
}

// A file's name is taken whole, however long: a name whose first 1,023
// bytes name a network is not that network.
TEST(EvalFile, ALongNameIsTakenWhole) {
    std::string dir = makeScratchDir();
    while (dir.size() < 900) {
        dir += "/" + std::string(100, 'd');
        ASSERT_TRUE(std::filesystem::create_directory(dir));
    }
    const std::string file = dir + "/" + std::string(1023 - dir.size() - 1, 'n');
    ASSERT_EQ(file.size(), 1023u);
    std::filesystem::copy_file(TARN_NNUE_DEFAULT, file);
    const std::string other = file + "-not-this-one.nnue";
    EXPECT_EQ(session("uci\nsetoption name EvalFile value " + other + "\nisready\n"),
              uciAnswer + "info string EvalFile " + other +
                  ": cannot be opened; the network in use stays (checksum " + defaultChecksum() +
                  ")\nreadyok\n");
    const std::string xb = session("xboard\nprotover 2\noption EvalFile=" + other + "\nping 1\n");
    EXPECT_NE(xb.find("telluser EvalFile " + other + ": cannot be opened"), std::string::npos);
    // The file of the whole name is the network (a Windows build, through
    // Wine, opens no name longer than 259 bytes).
    const char* engine = std::getenv("TARN_ENGINE");
    if (engine && *engine) return;
    EXPECT_EQ(session("uci\nsetoption name EvalFile value " + file + "\nisready\n"),
              uciAnswer + "info string EvalFile " + file + ": network " + defaultShape() +
                  ", checksum " + defaultChecksum() + "\nreadyok\n");
}

// The strong style with the network plays on after a bad file.
TEST(Uci, TheNetworkPlaysOnAfterABadEvalFile) {
    Session s;
    s.send(
        "uci\nsetoption name Style value Strong\nsetoption name Use NNUE value true\n"
        "setoption name EvalFile value " +
        std::string(TARN_TEST_DATA) + "/nnue-fixture.tsv\n");
    s.until("info string EvalFile ");
    s.send("position startpos moves e2e4\ngo depth 6\n");
    const std::string out = s.until("bestmove ");
    EXPECT_NE(out.find("info depth 6 "), std::string::npos) << out;
    s.send("isready\n");
    s.until("readyok\n");
    s.end();
}
