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
