// shell/engine.h: engine-wide flags and the start-up sequence.
#pragma once

#include <cstdio>

extern std::FILE* logFile;  // "log.txt", appended; may be null when it cannot be opened
extern int xboardMode;      // 1 once the xboard front end runs
extern int uciMode;         // 1 once the UCI front end runs

// Case-insensitive comparison of the first n characters of word and keyword.
bool commandMatches(const char* word, const char* keyword, int n);

// Start-up and the first-command loop; does not return.
[[noreturn]] void runEngine();
// Orderly end: release the table, exit with status 0.
[[noreturn]] void quitEngine();
