// strong/endtables.h: what the strong search takes from the endgame tables
// (search/tablefolder.h): a node's value under the fifty-move rule, the
// root moves that keep the root's value, and the line to a mate.
#pragma once

#include "strong/searcher.h"
#include "tables/probe.h"

// A table win that is not an exact mate (the mate lies beyond the
// fifty-move count, or is not known within it) scores strongTableWin - ply:
// below every mate score, above every evaluation (strong/search.cpp holds
// the evaluation below strongTableBound).
constexpr int strongTableWin = strongMateBound - 1;
constexpr int strongTableBound = strongTableWin - strongMaxPly;

// The probe cache of searcher thread (0 .. maxSearchThreads - 1) for the
// tables open now, nullptr when none is open: made for the thread at its
// first search with tables, and anew once the tables were opened again.
// Main thread only, between searches (a search's preparation).
ProbeCache* strongTableCache(int thread);

// The value of the searcher's board at ply from the tables, under the
// fifty-move rule with the board's count: an exact mate score where the
// mate comes within the count, strongTableWin - ply as a lower bound for a
// win the rule allows whose mate lies further (the negation as an upper
// bound for such a loss), 0 exact for a draw (the rule's too). False when
// the tables do not have the position or a position an en passant capture
// leads to (too many men, a missing balance, castling rights). Makes and
// unmakes the en passant captures on the searcher's board. Counts a hit.
// countFree: the
// value is the same with the count at 0 (the transposition table, whose
// entries know no count, may keep it).
bool strongProbeNode(StrongSearcher& s, int ply, int& score, int& bound, bool& countFree);

// The root in the tables: each root move's tableScore set (the score of the
// position after it, as strongProbeNode gives it, from the root's view),
// and the root moves cut to those that keep the root's value: the ones of
// the shortest mate (of the longest, when mated) where the mate comes
// within the fifty-move count; every move that keeps the win the rule
// allows; every move that keeps a draw; the longest resistance in a loss.
// False, the moves unchanged, when the root or any move's position is not
// in the tables.
bool strongRankRootByTables(StrongSearcher& s);

// The line of a mate from the tables after root move first (first
// included), each side keeping the best mate distance (the winner the
// shortest, the loser the longest), at most max moves; 0 when the tables do
// not know the line. Main thread, on the searcher's board (put back).
int strongTableLine(StrongSearcher& s, Move first, Move* line, int max);
