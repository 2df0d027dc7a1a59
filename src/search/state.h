// search/state.h: the state of the running search that the parts of the
// engine share: the stop flag, the result, the status the front ends show,
// and the root moves left out; then the settings that every search reads.
// One record, each field with its writers; the node count and the deepest
// ply stay with the searcher that counts them (Style::searchedNodes reads
// them, search/style.h).
#pragma once

#include <atomic>

#include "board/types.h"
#include "search/limits.h"

// Engine-wide settings of the search, kept from one search to the next.
constexpr int maxMultiPv = 64;
constexpr int fullSkill = 20;
extern int multiPv;     // root lines searched and reported, 1..maxMultiPv. Option MultiPV
extern int skillLevel;  // 0..fullSkill; below it the engine plays weaker. Option Skill Level

// What the running search is doing, for the front ends' status lines
// ("stat01", UCI "currmove"). Written by the search of the style that is
// set: its driver (depth, rootMoveCount, at the start of the search and of
// each iteration) and its root node (the root move and its number).
struct SearchStatus {
    int depth;           // the iteration under way, whole plies
    Move rootMove;       // root move being searched, 0 before the first
    int rootMoveNumber;  // its number, 1..rootMoveCount
    int rootMoveCount;   // legal root moves the search may play
};

struct SearchState {
    // The search must unwind now: the one field every searcher reads at
    // every node. Cleared by the drivers (think's styles) at the start of a
    // search and by the resets; set by the searches' limit checks (clock,
    // node limit), by the classic driver (a mate proved, no time for another
    // iteration), and by the front ends' polls (stop, quit, ponderhit past
    // the time, a command that ends the search).
    std::atomic<bool> stop;
    // The move to play: the last completed iteration's best, or the book's.
    // Written by think (the book) and the styles' drivers; read by the front
    // ends and the tools after the search. noMove when there is none.
    MoveScore bestMove;
    // The reply bestMove's line expects, 0 = none. Written with bestMove.
    Move ponderMove;
    SearchStatus status;
    // Root moves whose MultiPV lines this iteration already has: left out
    // of the next root search. Written by the classic driver only (the
    // strong one keeps its root moves in order instead).
    Move excludedRootMoves[maxMultiPv];
    int excludedRootCount;
};
extern SearchState searchState;

// Root moves the running search may play: those of "go searchmoves" (all
// when none), less the ones whose MultiPV lines this iteration already has.
inline bool rootMoveAllowed(Move move) {
    for (int i = 0; i < searchState.excludedRootCount; ++i)
        if (searchState.excludedRootMoves[i] == move) return false;
    if (limits.searchMoveCount == 0) return true;
    for (int i = 0; i < limits.searchMoveCount; ++i)
        if (limits.searchMoves[i] == move) return true;
    return false;
}
