// protocol/host.h: what the front ends ask of the shell, which implements it
// (shell/input.cpp, shell/engine.cpp): command lines from the engine's own
// input buffer, and the end of the process. So protocol/ includes nothing
// of shell/.
#pragma once

// Longest command line the engine takes, line end included: a game of some
// 200,000 plies in one UCI "position" line. A longer line is refused whole.
constexpr int maxLineLength = (1 << 20) - 1;
// readLine's answer for a line longer than maxLineLength.
constexpr int lineTooLong = -2;

// Next whole line, its line end included when it has one ("\r\n" read as
// "\n"), NUL-terminated in buf, which must hold maxLineLength + 1
// characters. Blocks. Returns its length (> 0), -1 at end of input, or
// lineTooLong for a line longer than maxLineLength, which has then been read
// and dropped up to its line end.
int readLine(char* buf, int size);

// For the poll during a search, none of which blocks:
// Bytes waiting (buffered or on the system's input); > 0 also when the
// input has ended or broken.
int inputWaiting();
// Reads what waits on the system's input into the buffer. Returns the bytes
// added, 0 when nothing waits (or the buffer is full), -1 once the input has
// ended or broken.
int fillWaiting();
// The first buffered line without its line end ("\n" or "\r\n"; not
// NUL-terminated), or null when no whole line is buffered yet. A last line
// without line end counts as whole once the input has ended. A line longer
// than maxLineLength gives the buffer with length lineTooLong (readLine drops
// it). length receives the number of characters.
const char* peekLine(int& length);
// Drops the whole line peekLine returned, with its line end.
void skipLine();
// Blocks until a whole line (or an overlong one) is buffered, or the input
// has ended.
void waitForLine();

// Orderly end: releases the table, closes the log, exits with status 0.
[[noreturn]] void quitEngine();
