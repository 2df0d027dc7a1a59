// The strong style's threads through the engine binary: the option Threads
// and xboard's "cores", what the classic style makes of them, and strong
// searches at several threads: the commands that end a search, the node
// limit, analysis, MultiPV, mates, Skill Level and pondering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "protocol_test_helpers.h"

namespace {

using prototest::fieldValues;
using prototest::moveAfter;
using prototest::multiPvLines;
using prototest::playedMove;
using prototest::session;
using prototest::Session;
using prototest::threadsOffered;
using prototest::uciAnswer;

TEST(ThreadsOption, SetByUciAndXboardAndEchoedWithinItsRange) {
    // Values are held to 1 .. what the build can run; a value above it is
    // the most, and the engine searches on (a build without threads died of
    // a second thread, one with a pool of workers waited for one more).
    const int most = threadsOffered();
    const auto held = [&](int n) { return std::to_string(n < 1 ? 1 : n > most ? most : n); };
    EXPECT_EQ(session("uci\n"
                      "setoption name Threads value 4\n"
                      "setoption name threads value 0\n"
                      "setoption name Threads value 300\n"
                      "setoption name Threads value x\n"
                      "setoption name Threads value 2\n"
                      "isready\n"),
              uciAnswer + "\nThreads adjusted to " + held(4) + "\n" + "\nThreads adjusted to 1\n" +
                  "\nThreads adjusted to " + held(300) + "\n" + "\nThreads adjusted to 1\n" +
                  "\nThreads adjusted to " + held(2) + "\n" + "readyok\n");
    // xboard: "cores N" (announced by "feature smp=1"), not an option of the
    // dialog.
    const std::string out =
        session("xboard\ncores 8\ncores -3\ncores\ncores 1000\noption Threads=2\n");
    EXPECT_EQ(out, "\n\nThreads adjusted to " + held(8) + "\n" + "\nThreads adjusted to 1\n" +
                       "\nThreads adjusted to 1\n" + "\nThreads adjusted to " + held(1000) + "\n" +
                       "Error (unknown option): Threads=2\n");
    // At the most and one above it, the strong style searches and moves.
    for (int n : {most, most + 1}) {
        Session s;
        s.send("uci\nsetoption name Style value Strong\nsetoption name Threads value " +
               std::to_string(n) + "\nposition startpos\ngo depth 8\n");
        const std::string line = s.lineWith("\nbestmove ");
        EXPECT_NE(line.find("info depth 8 "), std::string::npos) << n << line;
        s.send("quit\n");
        EXPECT_EQ(s.end(), "") << n;
    }
}

TEST(ThreadsOption, TheClassicStyleSearchesAloneWhateverTheNumber) {
    // Node for node the same search at 1 and at 8 threads.
    std::vector<long> counts;
    for (const char* threads : {"1", "8"}) {
        Session s;
        s.send(std::string("uci\nsetoption name Threads value ") + threads +
               "\nposition startpos moves e2e4\ngo depth 6\n");
        counts.push_back(fieldValues(s.lineWith("\nbestmove "), "nodes").back());
        s.send("quit\n");
        s.end();
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(counts[0], counts[1]);
}

// A UCI session in the strong style with threads searcher threads.
struct StrongThreads : Session {
    explicit StrongThreads(int threads) {
        send("uci\nsetoption name Style value Strong\nsetoption name Threads value " +
             std::to_string(threads) + "\nisready\n");
        until("readyok\n");
    }
};

// A move's text: four characters of squares and a promotion letter.
bool looksLikeAMove(const std::string& move) {
    static const std::regex text("[a-h][1-8][a-h][1-8][qrbm]?");
    return std::regex_match(move, text);
}

// Through Wine the engine is a Windows program, which neither the limit of
// its address space nor the thread priorities it asks for reach as they do
// a Linux one.
bool throughWine() {
    const char* given = std::getenv("TARN_ENGINE");
    return given && *given;
}

TEST(ThreadsOption, ThreadsThatCannotBeHadAreRefusedAndTheThreadsThereAreKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
    if (throughWine()) GTEST_SKIP() << "a limit of a Linux process";
    // 1 GB: less than the records of 256 threads alone (5 MB each), far more
    // than the engine needs with a few.
    constexpr long long limit = 1000000000;
    {
        Session s("", limit);
        s.send(
            "uci\nsetoption name Style value Strong\nsetoption name Threads value 256\n"
            "setoption name Threads value 4\nsetoption name Threads value 256\nisready\n");
        EXPECT_EQ(s.until("readyok\n"),
                  uciAnswer +
                      "info string Threads 256 refused (not to be had): the search keeps its 1 "
                      "thread\n\nThreads adjusted to 1\n"
                      "\nThreads adjusted to 4\n"
                      "info string Threads 256 refused (not to be had): the search keeps its 4 "
                      "threads\n\nThreads adjusted to 4\n"
                      "readyok\n");
        // The four search and play on.
        s.send("position startpos\ngo depth 8\n");
        const std::string out = s.lineWith("\nbestmove ");
        EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
        s.send("quit\n");
        EXPECT_EQ(s.end(), "");
    }
    {  // xboard's "cores": a message the GUI shows, and the game goes on.
        Session s("", limit);
        s.send("xboard\nprotover 2\noption Style=Strong\ncores 256\nping 1\n");
        const std::string out = s.until("pong 1\n");
        EXPECT_NE(out.find("\ntelluser Threads 256 refused (not to be had): the search keeps its 1 "
                           "thread\n\nThreads adjusted to 1\n"),
                  std::string::npos)
            << out;
        s.send("new\nst 1\nsd 6\ngo\n");
        const std::string played = s.lineWith("\nmove ");
        EXPECT_TRUE(looksLikeAMove(moveAfter(played, "\nmove "))) << played;
        s.send("quit\n");
        s.end();
    }
}

TEST(ThreadsSearch, ASetEloPlaysTheSameGameAtAnyNumberOfThreads) {
    // Its node budget is the main thread's: at 8 threads the same nodes and
    // moves as at 1, search after search (1500 and 2600 choose no move at
    // random).
    for (const char* elo : {"1500", "2600"}) {
        std::vector<std::string> games;
        for (int threads : {1, 8}) {
            StrongThreads s(threads);
            s.send(std::string("setoption name UCI_LimitStrength value true\n"
                               "setoption name UCI_Elo value ") +
                   elo + "\nucinewgame\n");
            std::string game;
            for (const char* moves : {"", " moves c2c3 d7d5"}) {
                s.send(std::string("position fen rmbqkb1r/pppp1ppp/5m2/4p3/4P3/5M2/PPPP1PPP/"
                                   "RMBQKB1R w KQkq - 2 3") +
                       moves + "\ngo wtime 600000 btime 600000\n");
                const std::string out = s.lineWith("\nbestmove ");
                const auto nodes = fieldValues(out, "nodes");
                ASSERT_FALSE(nodes.empty()) << out;
                game += std::to_string(nodes.back()) + " " + playedMove(out) + "\n";
            }
            games.push_back(game);
            s.send("quit\n");
            s.end();
        }
        EXPECT_EQ(games[0], games[1]) << "Elo " << elo;
    }
}

TEST(ThreadsSearch, OnOneCoreTheHelpersLeaveItToTheMainThread) {
    // Eight threads on one core: the helpers search on what the main thread
    // leaves them, so its first iteration ends after about the nodes it
    // needs alone (some tens), not after the helpers have had the core for
    // a while (tens of thousands), and it keeps to its time. Most searches,
    // as the system gives a helper a turn now and then.
    if (throughWine()) GTEST_SKIP() << "Wine does not pass on the helpers' lower priority";
    Session s("", 0, true);
    s.send("uci\nsetoption name Style value Strong\nsetoption name Threads value 8\nisready\n");
    s.until("readyok\n");
    int alone = 0;
    std::string outs;
    for (const char* moves : {"", " moves e2e4", " moves d2d4", " moves c2c3", " moves g2g3"}) {
        s.send(std::string("position startpos") + moves + "\ngo movetime 20\n");
        const std::string out = s.lineWith("\nbestmove ");
        const auto nodes = fieldValues(out, "nodes");
        ASSERT_FALSE(nodes.empty()) << out;
        if (nodes.front() < 1000) ++alone;
        EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
        outs += out;
    }
    EXPECT_GE(alone, 3) << outs;
    s.send("quit\n");
    s.end();
}

TEST(ThreadsSearch, StopQuitMoveNowAndEndOfInputAnswerAsWithOneThread) {
    for (int threads : {1, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        {  // UCI "stop": the move found so far.
            StrongThreads s(threads);
            s.send("position startpos\ngo infinite\n");
            s.until("info depth 4 ");
            s.send("stop\n");
            const std::string out = s.lineWith("\nbestmove ");
            EXPECT_NE(out.find(" had an interrupt stop\n"), std::string::npos) << out;
            EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
            s.send("isready\n");
            s.until("readyok\n");
            s.send("quit\n");
            EXPECT_EQ(s.end(), "");
        }
        {  // UCI "quit" during a search: no move, exit status 0.
            StrongThreads s(threads);
            s.send("position startpos\ngo infinite\n");
            s.until("info depth 4 ");
            s.send("quit\n");
            const std::string rest = s.end();
            EXPECT_NE(rest.find(" had an interrupt  quit\n"), std::string::npos) << rest;
            EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
        }
        {  // The end of the input during a search ends the engine as "quit".
            StrongThreads s(threads);
            s.send("position startpos\ngo infinite\n");
            s.until("info depth 4 ");
            const std::string rest = s.end();
            EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
        }
        {  // xboard "?" (Move Now): the move found so far, then the game goes on.
            Session s;
            s.send("xboard\nprotover 2\noption Style=Strong\ncores " + std::to_string(threads) +
                   "\nnew\nlevel 0 10 0\npost\ngo\n");
            s.until("\n4 ");
            s.send("?\n");
            const std::string out = s.lineWith("\nmove ");
            EXPECT_TRUE(looksLikeAMove(moveAfter(out, "\nmove "))) << out;
            s.send("ping 7\n");
            s.until("pong 7\n");
            // Thinking again, the end of the input ends it.
            s.send("usermove e7e5\n");
            s.until("\n4 ");
            const std::string rest = s.end();
            EXPECT_EQ(rest.find("\nmove "), std::string::npos) << rest;
        }
    }
}

TEST(ThreadsSearch, GoNodesCountsTheNodesOfEveryThread) {
    // The limit holds for the sum: no iteration reports more than the limit
    // and what the threads search between two looks at it (see
    // threads_test.cpp).
    for (int threads : {1, 4, 8}) {
        StrongThreads s(threads);
        s.send("position startpos moves e2e4\ngo nodes 300000\n");
        const std::string out = s.lineWith("\nbestmove ");
        const auto counts = fieldValues(out, "nodes");
        ASSERT_FALSE(counts.empty()) << out;
        for (long n : counts) EXPECT_LT(n, 300000 * 5 / 4) << threads << out;
        EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(ThreadsSearch, MultiPvMatesSearchMovesAndSkillAtFourThreads) {
    StrongThreads s(4);
    // Three distinct lines a depth, best first; the move is the first line's.
    s.send("setoption name MultiPV value 3\nposition startpos\ngo depth 7\n");
    std::string out = s.lineWith("\nbestmove ");
    const auto [scores, moves] = multiPvLines(out, 7);
    ASSERT_EQ(moves.size(), 3u) << out;
    EXPECT_TRUE(moves[0] != moves[1] && moves[1] != moves[2] && moves[0] != moves[2]) << out;
    EXPECT_TRUE(scores[0] >= scores[1] && scores[1] >= scores[2]) << out;
    EXPECT_EQ(playedMove(out), moves[0]);

    // Mates: in 1, found and ending a timed search; in 3, with a promotion.
    struct Case {
        const char* fen;
        const char* go;
        const char* score;
        const char* best;
    } mates[] = {
        {"7K/8/8/8/8/2N5/8/k7 w - - 0 1", "go wtime 60000 btime 60000", "score mate 1 ", "c3b2"},
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", "go depth 8", "score mate 3 ", "a7a8q"},
    };
    s.send("setoption name MultiPV value 1\n");
    for (const Case& c : mates) {
        s.send(std::string("position fen ") + c.fen + "\n" + c.go + "\n");
        out = s.lineWith("\nbestmove ");
        EXPECT_NE(out.find(c.score), std::string::npos) << c.fen << out;
        EXPECT_EQ(playedMove(out), c.best) << c.fen;
    }

    // Only the listed root moves.
    s.send("position startpos\ngo depth 6 searchmoves a2a3 h2h3\n");
    const std::string only = playedMove(s.lineWith("\nbestmove "));
    EXPECT_TRUE(only == "a2a3" || only == "h2h3") << only;

    // A weaker level searches no deeper than its depth and plays a move.
    s.send("setoption name Skill Level value 3\nposition startpos\ngo movetime 500\n");
    out = s.lineWith("\nbestmove ");
    const auto depths = fieldValues(out, "depth");
    ASSERT_FALSE(depths.empty()) << out;
    EXPECT_LE(depths.back(), 6) << out;
    EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
    s.send("quit\n");
    s.end();
}

TEST(ThreadsSearch, PonderAndAnalysisAtFourThreads) {
    {  // "ponderhit" turns the ponder search into a timed one.
        StrongThreads s(4);
        s.send("position startpos\ngo ponder wtime 1000 btime 1000\n");
        const std::string before = s.until("info depth 4 ");
        s.send("ponderhit\n");
        const std::string out = s.lineWith("\nbestmove ");
        EXPECT_EQ(before.find("bestmove"), std::string::npos) << before;
        EXPECT_LT(out.find(" had a phit\n"), out.find("\nbestmove ")) << out;
        EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
        s.send("quit\n");
        s.end();
    }
    {  // xboard analysis: thinking lines, the status on ".", a mate, and
       // the next position after "exit".
        Session s;
        s.send(
            "xboard\nprotover 2\noption Style=Strong\ncores 4\npost\nforce\n"
            "setboard k7/8/8/8/8/8/4Q3/7K w - - 0 1\nanalyze\n");
        std::string out = s.until("\n6 ");
        s.send(".\n");
        out += s.lineWith("stat01: ");
        static const std::regex stat01("stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+");
        EXPECT_TRUE(std::regex_search(out, stat01)) << out;
        s.send("exit\nping 3\n");
        out += s.until("pong 3\n");
        EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
        s.send("quit\n");
        s.end();
    }
}

TEST(ThreadsSearch, EightThreadsSearchForSecondsAndPlay) {
    // Long enough for the helpers to meet in the table all the time (the
    // thread sanitizer's build runs it too).
    StrongThreads s(8);
    s.send("position startpos moves e2e4 e7e5\ngo movetime 3000\n");
    const std::string out = s.lineWith("\nbestmove ");
    EXPECT_TRUE(looksLikeAMove(playedMove(out))) << out;
    EXPECT_GE(fieldValues(out, "depth").size(), 5u) << out;
    s.send("quit\n");
    s.end();
}

}  // namespace
