// tests/support/search_lines.h: the lines of a UCI search that must repeat
// exactly: every info line less its " time N" field, and the bestmove line.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> searchLines(const std::string& output);
