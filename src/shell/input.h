// shell/input.h: standard input through the engine's own buffer, so that the
// poll during a search sees everything not yet consumed.
#pragma once

// Bytes waiting (buffered or on descriptor 0) without blocking; > 0 also
// when the input has ended or broken.
int inputWaiting();
// Next line, its line end included when it has one, NUL-terminated in buf
// (at most size - 1 characters; a longer line comes in pieces). Blocks.
// Returns its length (> 0), or -1 at end of input.
int readLine(char* buf, int size);
// Next white-space separated word (leading white space skipped, the one after
// it left unread). Returns its length, or -1 at end of input.
int readWord(char* buf, int size);

// Longest line the buffer hands out in one piece, line end included.
constexpr int maxLineLength = 65535;

// For the poll during a search, none of which blocks:
// Reads what waits on descriptor 0 into the buffer. Returns the bytes
// added, 0 when nothing waits, -1 once the input has ended or broken.
int fillWaiting();
// The first buffered line without its line end (not NUL-terminated), or
// null when no whole line is buffered yet. A last line without line end
// counts as whole once the input has ended, and so does a piece of
// maxLineLength characters. length receives its number of characters.
const char* peekLine(int& length);
// Drops the line peekLine returned, with its line end.
void skipLine();
