// protocol/uci.h: the front end for UCI GUIs.
#pragma once

// Identifies the engine and serves commands until "quit" or the end of
// input; does not return.
[[noreturn]] void uciLoop();
// Executes a "go" line: fills the limits, searches, announces "bestmove".
void uciGo(const char* line);
// Executes a "position" line: FEN or start position, then the moves list.
void uciPosition(const char* line);
// "bestmove" with the move of the search just ended; the interruption is
// forgotten.
void uciAnnounce();
// The poll during a search: waiting lines are read and acted on here.
// "isready" is answered and the search goes on; "stop", "ponderhit" and
// "quit" are handled; any other line stops the search and stays in the
// buffer for the loop. Returns 1 when it reacted.
int uciPoll();
