// tests/support/search_lines.h: the lines of a UCI search that must repeat
// exactly: every info line less its time, seldepth, multipv, nps and hashfull
// fields (a mate score as the centipawns it stands for), and the bestmove
// line less its ponder move.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> searchLines(const std::string& output);
