// search/limits.h: what the engine may spend on a move, and the state the
// parts of the search share with each other and with polling and reporting.
#pragma once

#include "board/movegen.h"

struct SearchLimits {
    int depth;         // plies, -1 = not given
    double wtime;      // ms on white's clock, -1 = not given
    double btime;      // ms on black's clock, -1 = not given
    double winc;       // ms, -1 = not given
    double binc;       // ms, -1 = not given
    double xbTime;     // ms, xboard "time": the engine's own clock, -1 = not given
    double xbOtim;     // ms, xboard "otim", -1 = not given
    int infinite;      // 1 = until "stop" (also "go ponder")
    double movestogo;  // moves to the next control, -1 = not given
    double movetime;   // ms per move, -1 = not given
    double startTime;  // clock ms when the search started, -1 = not set
    double stopTime;   // clock ms when the search must stop, -1 = not set
    int post;          // xboard thinking output, 1 = on
    int interrupted;   // the GUI cut the search short: play and announce nothing
    double nodes;      // UCI "go nodes": stop at or past this many nodes, -1 = not given
};
extern SearchLimits limits;

void resetLimits();
// Milliseconds for the side to move by the allotment formula (may be negative).
double timeBudget();
// Most ms a move may take by the own clock and a fixed move time, with a
// safety margin kept back; 128000000 when neither limits it. Not applied to
// a search with infinite set (pondering); a "ponderhit" applies it then.
double allotmentCap();
// Millisecond clock of the whole search; only differences matter.
double nowMs();

extern MoveScore bestMove;  // move to play: last completed iteration or the book
extern int iterDepth;       // current iteration, whole plies
extern int stopped;         // the search must unwind now
extern int nodes;           // full-width nodes of this search
extern int qnodes;          // quiescence nodes of this search
extern int followPv;        // this node lies on the previous iteration's line
extern int inCheck[maxPly];
extern MoveScore pv[maxPly][maxPly];  // triangular principal-variation table
extern int pvLength[maxPly];
