// shell/engine.h: engine-wide flags and the start-up sequence.
#pragma once

#include <cstdio>

extern std::FILE* logFile;  // "log.txt", appended; may be null when it cannot be opened
extern int xboardMode;      // 1 once the xboard front end runs
extern int uciMode;         // 1 once the UCI front end runs

// Case-insensitive comparison of the first n characters of word and keyword
// (ASCII and accented Latin-1 letters fold to lower case); a match also when
// both end together before n characters.
bool commandMatches(const char* word, const char* keyword, int n);

// Start-up and the first-command loop; does not return.
[[noreturn]] void runEngine();
// Orderly end: release the table, exit with status 0.
[[noreturn]] void quitEngine();

// Command-line helpers shared by the front ends.
// The integer at text: optional white space and sign, then decimal digits up
// to the first other character; 0 without digits. Saturates at the limits
// of int instead of overflowing.
int readInt(const char* text);
// The same, in 64 bits (clock and node figures).
long long readLong(const char* text);
// text from its k-th character on; the empty text when text is shorter.
const char* restOf(const char* text, int k);
// Copies the first run of non-white-space characters of line into word
// (at most size - 1 of them). Returns its length, 0 for a blank line.
int firstWord(const char* line, char* word, int size);
