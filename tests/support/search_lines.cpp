// tests/support/search_lines.cpp
#include "search_lines.h"

#include <sstream>

std::vector<std::string> searchLines(const std::string& output) {
    std::vector<std::string> lines;
    std::stringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("info depth ", 0) == 0) {
            const auto at = line.find(" time ");
            if (at != std::string::npos) line.erase(at, line.find(" nodes ", at) - at);
            lines.push_back(line);
        } else if (line.rfind("bestmove ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}
