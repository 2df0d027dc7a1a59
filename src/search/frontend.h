// search/frontend.h: what the search asks of the front ends. Implemented in
// protocol/, so that search/ includes no front end.
#pragma once

#include "board/types.h"

// Moves of a reported line, at most.
constexpr int maxReportedMoves = 128;

// A root line of a completed iteration.
struct RootLine {
    int score;      // centipawns, the side to move's view (when not a mate)
    bool mate;      // the line ends in mate
    int mateMoves;  // then: moves to the mate, > 0 when the side to move mates, <= 0 when mated
    int length;     // moves of pv
    Move pv[maxReportedMoves];
};

// What a completed iteration found.
struct IterationReport {
    int depth;                 // whole plies
    int seldepth;              // deepest ply reached
    long long nodes;           // of the whole search so far
    int hashfull;              // per mille of the table in use
    int lineCount;             // root lines, best first (MultiPV)
    const RootLine* lines;     // lineCount of them
    long long tableHits = -1;  // endgame table probes that answered; -1: no tables in use
};

// The thinking lines of a completed iteration.
void reportIteration(const IterationReport& report);
// The search turns to another root move (searchState.status holds it).
void reportRootMove();
// Called every 2048 nodes: reacts to waiting input (may set searchState.stop, or turn
// a pondering search into a timed one).
int pollInput();
// An endless search ("go infinite", "go ponder", an analysis) that ended by
// itself waits here until the GUI ends it ("stop", "ponderhit", or another
// command).
void awaitSearchEnd();

// What an option's change tells the user. Refusals and faults reach every
// GUI (UCI "info string TEXT", xboard "telluser TEXT"); a note only a UCI
// GUI ("info string TEXT"; xboard GUIs show nothing for it).
enum class Tell { always, uciOnly };
void tellUser(Tell when, const char* text);
// The echo of a setting, "LABEL adjusted to VALUE" on a line of its own (and
// in the log), as both front ends answer the evaluation weights and Threads.
void echoSetting(const char* label, int value);
