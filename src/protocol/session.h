// protocol/session.h: engine-wide state of the front ends.
#pragma once

#include <cstdio>

extern std::FILE* logFile;  // "log.txt", appended; null when it cannot be opened. Opened at
                            // start-up; written by the weight options and UCI move errors
extern int xboardMode;      // 1 once the xboard front end runs
extern int uciMode;         // 1 once the UCI front end runs
