// search/limits.h: what the engine may spend on a move, and the state the
// parts of the search share with each other and with polling and reporting.
#pragma once

#include "board/movegen.h"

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

// Engine-wide settings of the search, kept from one search to the next.
constexpr int maxMultiPv = 64;
constexpr int fullSkill = 20;
extern int multiPv;     // root lines searched and reported, 1..maxMultiPv. Option MultiPV
extern int skillLevel;  // 0..fullSkill; below it the engine plays weaker. Option Skill Level

// Root moves the running search may play: those of "go searchmoves" (all
// when none), less the ones whose MultiPV lines this iteration already has.
extern Move excludedRootMoves[maxMultiPv];
extern int excludedRootCount;
inline bool rootMoveAllowed(Move move) {
    for (int i = 0; i < excludedRootCount; ++i)
        if (excludedRootMoves[i] == move) return false;
    if (limits.searchMoveCount == 0) return true;
    for (int i = 0; i < limits.searchMoveCount; ++i)
        if (limits.searchMoves[i] == move) return true;
    return false;
}

// What the running search is doing, for the front ends' status lines.
struct SearchProgress {
    Move rootMove;       // root move being searched, 0 before the first
    int rootMoveNumber;  // its number, 1..rootMoveCount
    int rootMoveCount;   // legal root moves the search may play
};
extern SearchProgress progress;

extern MoveScore bestMove;  // move to play: last completed iteration or the book
extern Move ponderMove;     // the reply bestMove's line expects, 0 = none
extern int iterDepth;       // current iteration, whole plies
extern int stopped;         // the search must unwind now
extern int nodes;           // full-width nodes of this search
extern int qnodes;          // quiescence nodes of this search
extern int selDepth;        // deepest ply this search reached
extern int followPv;        // this node lies on the previous iteration's line
extern int inCheck[maxPly];
extern MoveScore pv[maxPly][maxPly];  // triangular principal-variation table
extern int pvLength[maxPly];

// Nodes of this search, full-width and quiescence together (the counters
// wrap in very long analyses, so they are added as unsigned).
inline long long searchedNodes() {
    return static_cast<long long>(static_cast<unsigned>(nodes)) +
           static_cast<long long>(static_cast<unsigned>(qnodes));
}
