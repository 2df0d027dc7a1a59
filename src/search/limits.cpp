// limits.cpp: search limits, the allotment formula, the start and stop
// times.
#include "search/limits.h"

#include "board/board.h"
#include "search/style.h"
#include "search/system.h"

SearchLimits limits = unsetLimits;

int moveOverhead = defaultMoveOverhead;

double timeBudget(const SearchLimits& l, int side) {
    if (l.depth != -1) return 128000000;
    if (l.movetime > -1) return l.movetime - 200;
    if (l.wtime < 0 || l.btime < 0 || l.infinite == 1) return 128000000;
    double own = side == sideWhite ? l.wtime : l.btime;
    double inc = side == sideWhite ? l.winc : l.binc;
    if (l.movestogo > 0) return (own + l.movestogo * inc) / l.movestogo - 999;
    return own / 30 + inc;
}

double nowMs() { return monotonicMs(); }

namespace {

// No time limit: the stop time of an endless search.
constexpr double unlimited = 128000000;

// Time the engine keeps back from a hard limit L (ms) for what happens
// after the stop time: up to 2048 nodes before the check sees it, unwinding,
// the final move and its text through the pipe, and the GUI's own reading of
// its clock. Measured here that is 1 to 3 ms; the default Move Overhead of
// 50 ms also covers a busy machine that leaves the process unscheduled for a
// while, a larger one a slow link. Below 100 ms the margin is half the time,
// and above it the search keeps at least 50 ms, so that a very short limit
// still leaves something to search.
double withMargin(double limit) {
    if (limit < 100) return limit / 2;
    const double margin = moveOverhead < limit - 50 ? moveOverhead : limit - 50;
    return limit - margin;
}

// The formula's allotment, at least 200 ms, never past the cap.
double allotment(double budget) {
    double t = budget < 0 ? 200 : budget;
    const double cap = allotmentCap();
    return t > cap ? cap : t;
}

}  // namespace

double allotmentCap() {
    double cap = unlimited;
    if (limits.movetime > -1) {
        double c = withMargin(limits.movetime);
        if (c < cap) cap = c;
    }
    double own = mainBoard.pos.side == sideWhite ? limits.wtime : limits.btime;
    if (own >= 0) {
        double c = withMargin(own);
        if (c < cap) cap = c;
    }
    return cap < 0 ? 0 : cap;
}

double setSearchTimes(SearchStart start) {
    if (start == SearchStart::restart) return limits.budget;
    const StyleTimes t = playingStyle().timeLimits(limits, mainBoard.pos.side);
    const double now = nowMs();
    if (start == SearchStart::go) {
        limits.startTime = limits.beganAt = now;
        // An endless search stops only when the GUI says so; a fixed move
        // time is spent up to the safety margin.
        limits.stopTime = now + (limits.infinite        ? unlimited
                                 : limits.movetime > -1 ? allotmentCap()
                                                        : allotment(t.hard));
    } else {
        // The search has been running on the opponent's time; the style's
        // time rules count from its ponderhit delay ahead.
        limits.startTime = now + playingStyle().ponderhitDelay;
        limits.stopTime = limits.startTime + (t.hard < 0 ? 200 : t.hard);
        if (limits.stopTime > now + allotmentCap()) limits.stopTime = now + allotmentCap();
    }
    const double hard = limits.stopTime - limits.startTime;
    limits.softLimit = t.soft < hard ? t.soft : hard;
    limits.budget = t.hard;
    return t.hard;
}
