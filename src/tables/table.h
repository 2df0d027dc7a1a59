// tables/table.h: a solved table in memory, the set of them, and what an
// entry says.
//
// Each position and side to move has two 16-bit entries (see docs/tables.md):
//   dtm: the game without the fifty-move rule: +d = the side to move mates in
//        d plies, -(d + 1) = it is mated in d plies, 0 = draw;
//   dtz: the same reckoning to the winner's next capture or mate, where only
//        captures into positions won under the fifty-move rule count: its
//        distance under 100 plies or less makes the win one under the rule.
// tableInvalid marks a slot that is no position (men on one square, the side
// not to move in check, a mirror image stored at another index).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/index.h"

constexpr std::int16_t tableInvalid = INT16_MIN;
// Plies of the fifty-move rule.
constexpr int tableRulePlies = 100;

// The value under the fifty-move rule, for the side to move.
enum TableValue : int {
    tvLoss = -2,
    tvBlessedLoss = -1,  // lost, saved by the fifty-move rule
    tvDraw = 0,
    tvCursedWin = 1,  // won, spoilt by the fifty-move rule
    tvWin = 2,
};

struct TableData {
    TableLayout layout;
    std::string name;
    // The indices held, of each side to move: [first, first + held), held =
    // dtm.size() / 2; a whole table holds [0, size). A source of the
    // generator may hold less (the part being solved reaches no other).
    std::uint64_t first = 0;
    std::vector<std::int16_t> dtm;  // [stm * held + index - first]
    std::vector<std::int16_t> dtz;  // empty when packed for exits (below)
};

// Packs t for the generator's exits into a bigger table, in half the
// memory: dtm holds 2 * dtm + 1 where the result stands under the fifty-move
// rule (tableValue tvWin or tvLoss), 2 * dtm otherwise (tableInvalid stays),
// and dtz is dropped. lookupPosition then gives the true dtm and a dtz of
// the same value under the rule (1, -1 or 0), not the distance.
void packTableForExits(TableData& t);
// One entry packed so.
std::int16_t packedForExits(std::int16_t dtm, std::int16_t dtz);

// The tables made or read in a run, looked up by balance. Written only by
// the generator's driver and the file reader's callers.
struct TableSet {
    std::vector<TableData> tables;
};

// The table of a balance (canonical colouring), or nullptr.
const TableData* findTable(const TableSet& set, const TableMaterial& m);

// The value under the rule of an entry pair (dtm, dtz).
TableValue tableValue(std::int16_t dtm, std::int16_t dtz);

// Looks p up (its balance in either colouring, its men in any slot order,
// captured ones on square -1): true with both entries, for p's side to
// move; false when the set has no table for it or p is no position of it
// (royal knights a knight's move apart, the side not to move in check), or
// its index is not among those the table holds. Two
// bare royal knights draw without a table.
bool lookupPosition(const TableSet& set, const TablePos& p, std::int16_t& dtm, std::int16_t& dtz);

// The balance of p's men.
TableMaterial materialOf(const TablePos& p);
