// protocol/session.cpp: engine-wide state of the front ends.
#include "protocol/session.h"

std::FILE* logFile = nullptr;
int xboardMode = 0;
int uciMode = 0;
