// search/limits.h: what the engine may spend on a move: the limits a front
// end sets, and the times the time owner turns them into.
#pragma once

#include "board/types.h"

// Root moves a "go searchmoves" may list.
constexpr int maxSearchMoves = 256;

// Times are clock milliseconds as doubles; -1 means not given.
struct SearchLimits {
    int depth;         // plies, -1 = not given. UCI "go depth"/"mate"; xboard "sd" (and "level",
                       // "st", "time", "otim" set it back to -1)
    double wtime;      // ms on white's clock. UCI "go"; the xboard loop before each engine move
    double btime;      // ms on black's clock. As wtime
    double winc;       // ms per move. UCI "go"; xboard "level"
    double binc;       // ms per move. As winc
    double xbTime;     // ms, the engine's own clock. xboard "time"
    double xbOtim;     // ms, the opponent's clock. xboard "otim"
    int infinite;      // 1 = until "stop" or "ponderhit". UCI "go infinite"/"go ponder";
                       // cleared by the poll ("ponderhit") and by calc after the search
    double movestogo;  // moves to the next control. UCI "go"; xboard "level", counted down and
                       // refilled by the xboard front end
    double movetime;   // ms per move. UCI "go movetime"; xboard "st"
    double startTime;  // clock ms, base of the iteration rule. setSearchTimes only
    double stopTime;   // clock ms at which the search stops (the hard limit). setSearchTimes only
    double softLimit;  // ms after startTime past which no iteration starts (the soft limit; a
                       // style may scale it). setSearchTimes only
    double budget;     // ms, the style's hard limit before the clock's cap (reported by calc).
                       // setSearchTimes only
    double beganAt;    // clock ms at which the search began (reported times). setSearchTimes only
    int post;          // xboard thinking output, 1 = on. xboard "post"/"nopost"
    int interrupted;   // the GUI cut the search short: play nothing (and under xboard announce
                       // nothing). Set by the poll, cleared by the front end after the search
    double nodes;      // stop at or past this many nodes, -1 = not given. UCI "go nodes"
    int analysis;      // 1 = an xboard analysis: endless, never plays. xboard "analyze"
    int searchMoveCount;               // root moves to search, 0 = all. UCI "go searchmoves"
    Move searchMoves[maxSearchMoves];  // those moves, as generated
};
extern SearchLimits limits;

// Every field not given; post 1, the flags 0.
constexpr SearchLimits unsetLimits = {-1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1,
                                      -1, -1, -1, -1, 1,  0,  -1, 0, 0,  {}};
inline void resetLimits() { limits = unsetLimits; }

// Milliseconds for side under l by the classic style's allotment formula (may
// be negative).
double timeBudget(const SearchLimits& l, int side);
// Most ms a move may take by the own clock and a fixed move time, with a
// safety margin kept back; 128000000 when neither limits it.
double allotmentCap();
// Millisecond clock of the whole search; only differences matter.
double nowMs();

// How a search comes to its start and stop times.
enum class SearchStart {
    go,         // a new search: the allotment from now (none while infinite is set)
    ponderhit,  // the pondering search goes on with the allotment of its clock
    restart,    // a search interrupted by input starts again on the same position and
                // clock: the times of its first start stay
};
// The one owner of startTime, stopTime, softLimit, budget and beganAt: turns
// the limits into them by the time limits of the style that is set, once at
// the start and once at "ponderhit" (a restart keeps them). Returns budget,
// for calc's report.
double setSearchTimes(SearchStart start);
