// strong/time.cpp: the strong style's time allotment.
#include "strong/time.h"

#include "board/board.h"
#include "strong/params.h"

namespace {
constexpr double unbounded = 128000000;
}  // namespace

StyleTimes strongTimeLimits(const SearchLimits& l, int side) {
    const StrongSearchParams& p = strongParams;
    // A depth or infinite search ignores a move time or clock given with it, so this test comes
    // first.
    if (l.depth != -1 || l.infinite == 1) return {unbounded, unbounded};
    if (l.movetime > -1) return {l.movetime, l.movetime};
    const double own = side == sideWhite ? l.wtime : l.btime;
    if (own < 0) return {unbounded, unbounded};
    double inc = side == sideWhite ? l.winc : l.binc;
    if (inc < 0) inc = 0;
    double movesToGo = p.timeMovesToGo;
    // movestogo can only lower the divisor and so raise the share; 0 or a larger count keeps the
    // default.
    if (l.movestogo > 0 && l.movestogo < movesToGo) movesToGo = l.movestogo;
    const double share = own / movesToGo + inc * p.timeIncrementPercent / 100.0;
    double hard = share * p.timeHardPercent / 100.0;
    // Bounds hard by the clock itself, since a small divisor makes the share a large part of it.
    const double clockPart = own * p.timeClockPercent / 100.0 + inc;
    if (hard > clockPart) hard = clockPart;
    double soft = share * p.timeSoftPercent / 100.0;
    if (soft > hard) soft = hard;
    return {soft, hard};
}
