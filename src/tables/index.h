// tables/index.h: the endgame tables' men, material balances and the index
// that packs a position of one balance into a number.
//
// Squares here are 0..63 (a1 = 0, b1 = 1, ..., h8 = 63), not the board's
// mailbox. A table position lists its men by slot: slot 0 the white royal
// knight, slot 1 the black one, slots 2.. the other men, white's first, each
// side's in kind order (queen, rook, bishop, commoner, pawn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int tableMaxOthers = 3;
constexpr int tableMaxMen = 2 + tableMaxOthers;

// Kinds of men in a table; the order of a side's men in a balance.
enum TableKind : int {
    tkQueen = 0,
    tkRook = 1,
    tkBishop = 2,
    tkCommoner = 3,
    tkPawn = 4,
    tkRoyal = 5,
};
constexpr int tableWhite = 0;
constexpr int tableBlack = 1;

// A material balance: the men besides the two royal knights.
struct TableMaterial {
    int others = 0;                   // 0..tableMaxOthers
    int kind[tableMaxOthers] = {};    // TableKind of slot 2 + i
    int colour[tableMaxOthers] = {};  // tableWhite / tableBlack of slot 2 + i
};

// A position of a table: squares by slot (-1 = no such man) and the side to move.
struct TablePos {
    int men = 2;                 // slots in use: 2 + others
    int stm = tableWhite;        // tableWhite / tableBlack
    int sq[tableMaxMen] = {};    // 0..63
    int kind[tableMaxMen] = {};  // TableKind
    int colour[tableMaxMen] = {};
};

// "KQRvK", "KBvKN" (N the commoner, as in FEN).
std::string materialName(const TableMaterial& m);
// Reads a name as materialName writes it, men of a side in any order (sorted
// into kind order). False for anything else.
bool parseMaterial(const std::string& name, TableMaterial& m);
// A table is kept for the colouring whose white men come first in this order:
// more men, then the stronger kinds (KQvKR, not KRvKQ).
bool materialIsCanonical(const TableMaterial& m);
// m with the colours swapped (and each side's men kept in kind order).
TableMaterial flipMaterial(const TableMaterial& m);
// Every balance of 3 to men men, canonical colourings, in an order in which
// they can be made: fewer men first, then fewer pawns (a capture leads to
// fewer men, a promotion to fewer pawns). pawns: with pawns, or only the
// pawnless ones.
void tableMaterials(int men, bool pawns, TableMaterial* out, int& count, int capacity);
// Pawns in m.
int pawnCount(const TableMaterial& m);
// The balances a move from m can lead to, other than m itself: by a
// capture, a promotion or both, in their canonical colourings, each once;
// two bare royal knights left out. Returns the count (at most capacity).
int tableSources(const TableMaterial& m, TableMaterial* out, int capacity);

// The index of one balance. Positions are numbered per side to move:
// the pawns' squares (their rank in the list of pawn sets ordered by how
// far the pawns stand advanced, farthest first), then the royal-knight pair
// (without pawns: white's on a1-d1-d4's triangle, black's below the long
// diagonal when white's stands on it; with pawns: white's on files a-d;
// never a knight's move apart), then each group of like men (a set of k
// squares for k like men).
struct TableLayout {
    TableMaterial material;
    bool pawns = false;
    int groups = 0;  // pawn groups first
    int pawnGroups = 0;
    int groupStart[tableMaxOthers] = {};  // first slot of group g
    int groupLength[tableMaxOthers] = {};
    std::uint64_t groupSlots[tableMaxOthers] = {};  // C(64, length), pawns C(48, length)
    std::uint64_t pieceSlots = 0;  // pairs x the other groups' slots: one pawn set's positions
    std::uint64_t pawnSets = 1;    // pawn sets (1 without pawns)
    std::uint64_t size = 0;        // positions per side to move
    // Pawn sets: by rank, their combined group number; and back.
    std::vector<std::uint32_t> pawnSetOf, rankOfPawnSet;
    // Pawn-set ranks [stepStart[k], stepStart[k + 1]) have advance total
    // stepAdvance[k] (falling with k; 0 without pawns); a pawn move always
    // leads to an earlier range.
    std::vector<std::uint64_t> stepStart;
    std::vector<int> stepAdvance;
};

// The indices [first, end) of each side to move of source (the layout of
// a balance that a move from m leads to, as tableSources lists it) that a
// move from a position of m whose pawns stand advance ranks advanced can
// reach: those of the pawn sets whose advance a move into source leaves
// (a promotion takes the promoting pawn's 5 away and leaves the others
// where they stood; a capture of another man keeps the pawns, or moves the
// capturing one a rank on; a capture of a pawn takes its ranks away). Empty
// (first == end) when no such move can reach source; without pawns in
// source, all of it or nothing.
void sourceWindow(const TableMaterial& m, int advance, const TableLayout& source,
                  std::uint64_t& first, std::uint64_t& end);

// Number of royal-knight pairs the index keeps, without and with pawns.
int royalPairCount(bool pawns);
TableLayout makeLayout(const TableMaterial& m);
// The position p's material as a TablePos template (men, kinds, colours set;
// squares 0).
TablePos positionTemplate(const TableMaterial& m);
// The index of p under the board's symmetries, in 0..size-1; the same for
// every mirror image of p; ~0 when the royal knights stand a knight's move
// apart or on one square (any other overlap gives some index).
std::uint64_t positionIndex(const TableLayout& l, const TablePos& p);
// positionIndex(l, q) for each q that is p with slot's man on to[i] instead
// (i < n), into out[i], where before = positionIndex(l, p): from before
// when the royal knights and their symmetry stay, else in full.
void positionIndicesAfterStep(const TableLayout& l, std::uint64_t before, const TablePos& p,
                              int slot, const int* to, int n, std::uint64_t* out);
// The position of index i (side to move left as in p). False when i names
// no position: men sharing a square, or a slot that a mirror image of
// another index stands for.
bool decodeIndex(const TableLayout& l, std::uint64_t i, TablePos& p);

// How far the pawns of p stand advanced: the ranks each has walked from its
// start rank (a pawn move raises it).
int pawnAdvance(const TablePos& p);
// Square maps of the 8 board symmetries (t: bit 0 mirrors files, bit 1
// ranks, bit 2 swaps files and ranks first); with pawns only 0 and 1.
int transformSquare(int t, int square);
// Whether two squares are a knight's move apart.
bool knightApart(int a, int b);
