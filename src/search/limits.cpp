// limits.cpp: search limits, the allotment formula and the shared search state.
#include "search/limits.h"

#include <chrono>

// Start-up value: as after resetLimits().
SearchLimits limits = {-1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, 1, 0, -1};

MoveScore bestMove = noMove;
int iterDepth = 1;
int stopped = 0;
int nodes = 0;
int qnodes = 0;
int followPv = 0;
int inCheck[maxPly];
MoveScore pv[maxPly][maxPly];
int pvLength[maxPly];

void resetLimits() {
    limits.depth = -1;
    limits.wtime = -1;
    limits.btime = -1;
    limits.winc = -1;
    limits.binc = -1;
    limits.xbTime = -1;
    limits.xbOtim = -1;
    limits.infinite = 0;
    limits.movestogo = -1;
    limits.movetime = -1;
    limits.startTime = -1;
    limits.stopTime = -1;
    limits.post = 1;
    limits.interrupted = 0;
    limits.nodes = -1;
}

double timeBudget() {
    if (limits.depth != -1) return 128000000;
    if (limits.movetime > -1) return limits.movetime - 200;
    if (limits.wtime < 0 || limits.btime < 0 || limits.infinite == 1) return 128000000;
    double own = pos.side == sideWhite ? limits.wtime : limits.btime;
    double inc = pos.side == sideWhite ? limits.winc : limits.binc;
    if (limits.movestogo > 0) return (own + limits.movestogo * inc) / limits.movestogo - 999;
    return own / 30 + inc;
}

double nowMs() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
// Time the engine keeps back from a hard limit L (ms) for what happens
// after the stop time: up to 2048 nodes before the check sees it, unwinding,
// the final move and its text through the pipe, and the GUI's own reading of
// its clock. Measured here that is 1 to 3 ms; 50 ms also covers a busy
// machine that leaves the process unscheduled for a while. Below 100 ms the
// margin is half the time, so that a very short limit still leaves something
// to search.
double withMargin(double limit) {
    double margin = limit / 2 < 50 ? limit / 2 : 50;
    return limit - margin;
}
}  // namespace

double allotmentCap() {
    double cap = 128000000;
    if (limits.movetime > -1) {
        double c = withMargin(limits.movetime);
        if (c < cap) cap = c;
    }
    double own = pos.side == sideWhite ? limits.wtime : limits.btime;
    if (own >= 0 && limits.infinite == 0) {
        double c = withMargin(own);
        if (c < cap) cap = c;
    }
    return cap < 0 ? 0 : cap;
}
