// tests/protocol_test_helpers.h: what the end-to-end protocol tests share.
// Each test runs the tarn binary in a scratch directory and compares bytes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

namespace prototest {

// Everything the engine writes before it reads: the table's size report and
// the banner.
inline const std::string banner =
    "\nnumelem = 666666\nHash size 16000 kB\n"
    "\nTarn by Orvek\n------------\nVersion v62 QX\n14-06-08 Build\n"
    "Tarn Homepage:\nhttps://example.org/tarn\n\n"
    "Knightmate variant version [Dunmere 14-06-08]\n\n";

// The most threads the engine under test offers: TARN_ENGINE_THREADS when
// set (a WebAssembly build runs 1, or its pool of workers), else 256.
inline int threadsOffered() {
    const char* given = std::getenv("TARN_ENGINE_THREADS");
    return given && std::atoi(given) > 0 ? std::atoi(given) : 256;
}

// The answer to the first "uci".
inline const std::string uciAnswer =
    "\nid name Tarn_v62 QX\nid author Orvek\n"
    "option name Hash type spin default 16 min 4 max 512\n"
    "option name OwnBook type check default true\n"
    "option name UCI_Variant type combo default knightmate var knightmate\n"
    "option name Threads type spin default 1 min 1 max " +
    std::to_string(threadsOffered()) +
    "\n"
    "option name MultiPV type spin default 1 min 1 max 64\n"
    "option name Ponder type check default false\n"
    "option name Clear Hash type button\n"
    "option name Skill Level type spin default 20 min 0 max 20\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 2000 min 1000 max 2600\n"
    "option name Move Overhead type spin default 50 min 0 max 10000\n"
    "option name UCI_ShowWDL type check default false\n"
    "option name Style type combo default Classic var Classic var Strong\n"
    "option name Use NNUE type check default true\n"
    "option name EvalFile type string default default\n"
    "option name TableFolder type string default <empty>\n"
    "uciok\n";

inline const std::string startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// out without the banner it must begin with.
inline std::string afterBanner(const std::string& out) {
    EXPECT_EQ(out.substr(0, banner.size()), banner);
    return out.size() >= banner.size() ? out.substr(banner.size()) : std::string();
}

// A whole session on input; the engine must end it with exit status 0.
inline std::string session(const std::string& input, const std::string& workDir = "") {
    int status = -2;
    std::string out = runScript(input, &status, workDir);
    EXPECT_EQ(status, 0) << "input: " << input.substr(0, 200);
    return afterBanner(out);
}

// A session driven step by step.
struct Session {
    EngineProcess e;
    // The engine in workDir (scratch when empty), within addressSpaceLimit
    // bytes (0: no limit), on one core when oneCore.
    explicit Session(const std::string& workDir = "", long long addressSpaceLimit = 0,
                     bool oneCore = false) {
        e.addressSpaceLimit = addressSpaceLimit;
        e.oneCore = oneCore;
        EXPECT_TRUE(startEngine(e, workDir));
        EXPECT_EQ(readUntil(e, banner), banner);
    }
    void send(const std::string& text) { sendRaw(e, text); }
    // Output up to and including marker; fails the test when it never comes.
    std::string until(const std::string& marker, int timeoutMs = 20000) {
        std::string got = readUntil(e, marker, timeoutMs);
        EXPECT_NE(got.find(marker), std::string::npos) << "no \"" << marker << "\" in:\n"
                                                       << got.substr(0, 2000);
        return got;
    }
    // Output up to the end of the line that contains marker.
    std::string lineWith(const std::string& marker) {
        std::string got = until(marker);
        return got + readUntil(e, "\n");
    }
    // Closes the input; the rest of the output. The engine must exit with 0.
    std::string end(int timeoutMs = 10000) {
        int status = -2;
        std::string rest = finish(e, &status, timeoutMs);
        EXPECT_EQ(status, 0);
        return rest;
    }
    ~Session() {
        if (e.pid > 0 && (e.toEngine >= 0 || e.fromEngine >= 0)) finish(e, nullptr, 5000);
    }
};

// Timing figures replaced by T: the " time N" and " nps N" of UCI thinking
// lines and the centiseconds of xboard thinking lines.
inline std::string maskTimes(const std::string& text) {
    static const std::regex uciTime(" (time|nps) [0-9.e+]+ ");
    static const std::regex xbLine("(^|\n)([0-9]+ -?[0-9]+) [0-9]+ ([0-9]+)");
    return std::regex_replace(std::regex_replace(text, uciTime, " $1 T "), xbLine, "$1$2 T $3");
}

// text without its xboard thinking lines (depth score centiseconds nodes pv).
inline std::string dropThinking(const std::string& text) {
    static const std::regex xbLine("[0-9]+ -?[0-9]+ [0-9]+ [0-9]+( [a-h][1-8][a-h][1-8][qrbm]?)*");
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        std::size_t to = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(from, nl == std::string::npos ? to - from : nl - from);
        if (!std::regex_match(line, xbLine)) out += text.substr(from, to - from);
        from = to;
    }
    return out;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The move of the first "\nbestmove X" / "\nmove X" line of text.
inline std::string moveAfter(const std::string& text, const std::string& prefix) {
    std::size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    std::size_t from = at + prefix.size();
    std::size_t to = text.find('\n', from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The move of the first "bestmove" line (without its ponder move).
inline std::string playedMove(const std::string& out) {
    const std::string line = moveAfter(out, "\nbestmove ");
    return line.substr(0, line.find(' '));
}

// The numbers of a field ("depth", "time", "nodes") over the UCI thinking
// lines.
inline std::vector<long> fieldValues(const std::string& out, const std::string& field) {
    std::vector<long> values;
    const std::regex pattern("info depth [0-9]+ .*? " + field + " ([0-9]+) ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern);
         it != std::sregex_iterator(); ++it)
        values.push_back(std::atol((*it)[1].str().c_str()));
    return values;
}

// The MultiPV lines of depth in out: their centipawn scores and first moves,
// in the order reported.
struct MultiPvLines {
    std::vector<int> scores;
    std::vector<std::string> moves;
};
inline MultiPvLines multiPvLines(const std::string& out, int depth) {
    MultiPvLines lines;
    const std::regex line("info depth " + std::to_string(depth) +
                          " .*? multipv ([0-9]+) score cp (-?[0-9]+) .*? pv ([a-h1-8qrbm]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it) {
        lines.scores.push_back(std::atoi((*it)[2].str().c_str()));
        lines.moves.push_back((*it)[3].str());
    }
    return lines;
}

// Two searches of the start position to depth 5 in one session under UCI,
// with between (and "isready") sent between them: the nodes of the second
// one's depth 5, which tell whether the table was kept, cleared or changed
// ("none" when it has no such line). said gets the output of between.
// The nodes of the second of two like searches at depth 5, with between sent
// between them (and setup before the first).
inline std::string secondSearchNodes(const std::string& between, std::string* said = nullptr,
                                     const std::string& setup = "") {
    Session s;
    s.send("uci\n" + setup + "position startpos\ngo depth 5\n");
    s.lineWith("\nbestmove ");
    s.send(between + "isready\n");
    const std::string answer = s.until("readyok\n");
    if (said) *said = answer;
    s.send("position startpos\ngo depth 5\n");
    std::string out = s.lineWith("\nbestmove ");
    s.send("quit\n");
    s.end();
    static const std::regex depth5("info depth 5 .* nodes ([0-9]+) ");
    std::smatch m;
    return std::regex_search(out, m, depth5) ? m[1].str() : std::string("none");
}

}  // namespace prototest
