// protocol/text.h: reading command text, shared by the front ends, the
// configuration and the input poll. Includes nothing of the engine.
#pragma once

// Space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Case-insensitive comparison of the first n characters of word and keyword
// (ASCII and accented Latin-1 letters fold to lower case); a match also when
// both end together before n characters.
bool commandMatches(const char* word, const char* keyword, int n);

// The integer at text: optional white space and sign, then decimal digits up
// to the first other character; 0 without digits. Saturates at the limits
// of int instead of overflowing.
int readInt(const char* text);
// The same in 64 bits (clock and node figures), saturating at +-2^62.
long long readLong(const char* text);
// text from its k-th character on; the empty text when text is shorter.
const char* restOf(const char* text, int k);
// Copies the first run of non-white-space characters of line into word
// (at most size - 1 of them). Returns its length, 0 for a blank line.
int firstWord(const char* line, char* word, int size);
