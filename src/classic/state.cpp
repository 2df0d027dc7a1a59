// classic/state.cpp: the classic search's running state.
#include "classic/state.h"

int nodes = 0;
int qnodes = 0;
int selDepth = 0;
int followPv = 0;
int inCheck[maxPly];
MoveScore pv[maxPly][maxPly];
int pvLength[maxPly];
