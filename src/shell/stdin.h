// shell/stdin.h: the operating system's standard input, as the engine's
// input buffer (shell/input) reads it, and its standard output. The one
// place that knows how the system is asked (shell/stdin_posix.cpp,
// shell/stdin_windows.cpp).
#pragma once

// Standard output and error, and the files the program opens after it, take
// their bytes as written: a line ends with the one byte "\n" on every system
// (a Windows C library would write "\r\n"). Every program calls it first.
void binaryStreams();
// The engine's streams, before it writes anything: binaryStreams, output
// unbuffered, and a GUI that has gone away not fatal to a write (the end of
// its input ends the engine).
void stdioStart();

// Blocks until bytes arrive and reads at most size of them into buf.
// Returns their number, or 0 once the input has ended or broken.
long stdinRead(char* buf, long size);
// Bytes waiting to be read, without blocking; > 0 also when the input has
// ended or broken (a read then returns 0 at once).
long stdinWaiting();
