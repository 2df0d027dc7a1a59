// shell/stdin.h: the operating system's standard input, as the engine's
// input buffer (shell/input) reads it. The one place that knows how the
// system is asked.
#pragma once

// Blocks until bytes arrive and reads at most size of them into buf.
// Returns their number, or 0 once the input has ended or broken.
long stdinRead(char* buf, long size);
// Bytes waiting to be read, without blocking; > 0 also when the input has
// ended or broken (a read then returns 0 at once).
long stdinWaiting();
