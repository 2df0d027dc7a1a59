// tests/support/search_lines.cpp
#include "search_lines.h"

#include <regex>
#include <sstream>

namespace {

// A mate in N for the side to move is found at ply 2N - 1 and scored
// 10000 - ply; being mated in N, at ply 2N, scores ply - 10000.
std::string asCentipawns(const std::string& line) {
    static const std::regex mate(" score mate (-?[0-9]+)");
    std::smatch m;
    if (!std::regex_search(line, m, mate)) return line;
    const int n = std::stoi(m[1].str());
    const int score = n > 0 ? 10000 - (2 * n - 1) : 2 * -n - 10000;
    return m.prefix().str() + " score cp " + std::to_string(score) + m.suffix().str();
}

}  // namespace

std::vector<std::string> searchLines(const std::string& output) {
    static const std::regex extra(" (time|seldepth|multipv|nps|hashfull) [-0-9.e+]+");
    static const std::regex ponder(" ponder [a-h1-8qrbmn]+");
    std::vector<std::string> lines;
    std::stringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("info depth ", 0) == 0) {
            lines.push_back(asCentipawns(std::regex_replace(line, extra, "")));
        } else if (line.rfind("bestmove ", 0) == 0) {
            lines.push_back(std::regex_replace(line, ponder, ""));
        }
    }
    return lines;
}
