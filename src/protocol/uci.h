// protocol/uci.h: the front end for UCI GUIs.
#pragma once

// Identifies the engine and serves commands until "quit" or the end of
// input; does not return.
[[noreturn]] void uciLoop();
// Executes a "go" line: fills the limits, searches, reports "bestmove".
void uciGo(const char* line);
// Executes a "position" line: FEN or start position, then the moves list.
void uciPosition(const char* line);
