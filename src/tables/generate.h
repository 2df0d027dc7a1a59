// tables/generate.h: retrograde analysis of one balance in memory, and the
// one-ply re-verification of a made table.
#pragma once

#include <cstdint>
#include <functional>

#include "tables/table.h"

struct TableGenStats {
    std::uint64_t positions = 0;  // legal positions, both sides to move
    int levels = 0;               // plies the longer of the two passes walked
};

// Called before each part of m is solved (a part: the pawn sets of one
// advance total; the whole table without pawns) with that total (0
// without pawns): it may change subs, which that part's exits then read
// (sourceWindow says what they reach). False stops the generation.
using TablePartHook = std::function<bool(int advance)>;

// Solves m, whose smaller balances (after a capture or a promotion) must
// be in subs (for each part, as beforePart leaves it). threads >= 1.
// Returns the table (dtm and dtz filled), or one with no entries when a
// position of a smaller balance is missing or beforePart fails.
TableData generateTable(const TableMaterial& m, const TableSet& subs, int threads,
                        TableGenStats& stats, const TablePartHook& beforePart = {});

// Re-derives every entry of t from its successors one ply deep (in t, and in
// subs after a capture) and counts the entries that disagree, and the
// slots whose legality disagrees with the entry's validity. It walks t part
// by part as generateTable does, calling beforePart before each, so subs
// need only hold what that part's exits reach. ~0 when a position of a
// smaller balance is missing or beforePart fails.
std::uint64_t verifyTable(const TableData& t, const TableSet& subs, int threads,
                          const TablePartHook& beforePart = {});

// Per-table figures for the docs: legal positions and wins for each side
// to move (any win, the rule's spoilt ones among them), and the longest mate.
struct TableSummary {
    std::uint64_t legal[2] = {0, 0};
    std::uint64_t won[2] = {0, 0};
    std::uint64_t cursed[2] = {0, 0};
    int longestMate = 0;             // plies
    std::uint64_t longestEntry = 0;  // an entry with the longest mate
};
TableSummary summarizeTable(const TableData& t);
