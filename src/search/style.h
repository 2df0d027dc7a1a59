// search/style.h: the styles of play. Each style is a row of one table: its
// name, its search, its reset, its time limits, its own options and its bench
// depth. Every caller asks the row of the style that is set; a new style is
// one more row.
#pragma once

#include "search/option.h"
#include "search/wdl.h"

struct SearchLimits;

// A style's time limits for one search, in ms from its start.
struct StyleTimes {
    double soft;  // no iteration starts after it (a style may scale it); the hard one when unused
    double hard;  // the search stops, before the clock's cap (setSearchTimes applies it);
                  // may be negative (setSearchTimes then allows 200 ms)
};

struct Style {
    const char* name;  // the choice of the option Style
    // One complete search of the main board for the side to move, after
    // the book; the result in searchState.bestMove (noMove when there is no
    // legal move).
    void (*think)();
    // The style's search state back to a freshly started engine's (histories
    // and the like); tools and tests call it before each search they compare.
    void (*reset)();
    // The limits of a search of side under l.
    StyleTimes (*timeLimits)(const SearchLimits& l, int side);
    // At "ponderhit" the time rules count from this many ms later.
    double ponderhitDelay;
    // A style's number by name (name of length bytes), set to value by
    // "setoption" while the style is set: its tunable numbers; false when
    // the style has no such number. Null when it has none.
    bool (*setOption)(const char* name, int length, int value);
    int benchDepth;     // the depth of "tarn-tool bench" in this style
    int benchMaxDepth;  // the deepest depth "tarn-tool bench" takes in this style
    // Nodes of the running search, or of the last one when none runs: what
    // "stat01", the tools and "go nodes" read, from the style's own counters.
    long long (*searchedNodes)();
    WdlModel wdl;  // what its scores mean in games (UCI_ShowWDL)
    // The style's options (a style may have none: endOfOptions alone),
    // declared beside the code they govern; the front ends list and set
    // them with the engine's own, whichever style is set.
    const EngineOption* options;
    // Returns when nothing of the style's last search runs any more (its
    // helper threads, which may end after the answer went out); null when a
    // search leaves nothing running once think returns.
    void (*settle)();
};

// The rows, by the value of the option Style (styleClassic, styleStrong).
constexpr int styleClassic = 0;  // classic/
constexpr int styleStrong = 1;   // strong/
constexpr int styleCount = 2;
extern const Style* const styles[styleCount];

// Each row is defined beside its search.
extern const Style classicStyle;  // classic/think.cpp
extern const Style strongStyle;   // strong/think.cpp

// The style that is set, 0 .. styleCount - 1: the option Style's value.
// Written by the option Style (setStyle in protocol/options.cpp) and by the
// tools that choose one. Which row plays is playingStyle()'s answer alone.
extern int searchStyle;

// The row that plays: at a set Elo (UCI_LimitStrength, search/elo.h) the
// strong one, whose range reaches the top of the scale, held to that Elo;
// else the style that is set. The one answer to which style plays: its
// search, its time limits, the nodes it reports ("stat01", the tools) and
// the meaning of its scores all come from this row. Defined in
// search/elo.cpp, beside the strength limit it reads.
const Style& playingStyle();

// 1 while a front end runs that answers a search before all of it has
// ended, and calls settleSearches() before its next command, so that an
// answer never waits for a helper the system has not run since the stop.
// Written by uciLoop and xboardLoop; 0 (the tools, the tests in process): a
// search has ended when think() returns.
extern int answerBeforeSettled;
// Returns when nothing of any style's last search runs any more.
void settleSearches();

// Every style's search state back to a freshly started engine's (each row's
// reset): what the tools and tests call before a search they compare.
void resetEveryStyle();
