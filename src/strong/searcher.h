// strong/searcher.h: the strong style's searcher record. One record holds
// the board it searches and what a searcher learns and keeps (histories,
// killers, counter-moves, continuation history, the per-ply stack, the PV,
// the root moves, the node count); every routine gets it by reference, and
// writes nothing outside it but the shared table.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"
#include "strong/eval.h"
#include "strong/nnue.h"

struct ProbeCache;

// Plies a strong search may reach; the iterations stop short of it.
constexpr int strongMaxPly = 120;
// A move is made only below strongMaxPly - 1, so the network's stack (one
// entry a ply) never runs over.
static_assert(strongMaxPly < nnueStackSize);
// Frames before ply 0, so that a node may look four plies back.
constexpr int strongFrameOffset = 6;

constexpr int strongMate = 32000;                               // mate at the root
constexpr int strongMateBound = strongMate - 2 * strongMaxPly;  // beyond: a mate score
constexpr int strongInfinite = 32500;                           // above every score

constexpr int strongCorrectionEntries = 1 << 14;

// Continuation history of one move: what its follower (piece, 0..63) earns.
using StrongPieceTo = std::int16_t[14][64];

// One ply of the search path.
struct StrongFrame {
    Move move;                // played from this ply; 0 = the null move or none yet
    int piece;                // code of the piece that played it, 0 for none
    int to;                   // its destination as 0..63
    StrongPieceTo* contHist;  // continuation history of that move (a zero row for none)
    int staticEval;           // corrected; strongNoEval when in check
    int rawEval;              // the evaluation itself (what the table keeps)
    std::uint64_t pawnKey;    // the key of the pawns alone
    bool inCheck;             // the side to move at this ply is in check
    bool givesCheck;          // the move played from this ply gives check
    Move excluded;            // the move a singular-extension search leaves out, 0 = none
    Move killers[2];          // quiet cut-off moves of this ply, newest first
    int histFloor;            // history records below this index lie before a null move
    int doubleExtensions;     // double extensions on the path to here
};

struct StrongRootMove {
    Move move;
    int score;          // this iteration's, -strongInfinite when below alpha
    int previousScore;  // the last iteration's
    int pvLength;
    Move pv[strongMaxPly];
    int tableScore;  // when the root is in the tables: the score the tables give the move
};

struct StrongSearcher {
    // The position searched, with the undo records since the last capture
    // or pawn move for repetitions: a copy of the main board made at the
    // start of each search, then changed only by this searcher's moves.
    Board board;
    // The network's accumulators along the path of board, kept when the
    // search evaluates with the network (useNnue, strongUseNnue at the
    // search's start).
    NnueStack nnue;
    bool useNnue;
    StrongFrame frames[strongFrameOffset + strongMaxPly + 2];  // ply p at p + strongFrameOffset
    std::int16_t mainHistory[2][64][64];                       // [side][from][to]
    std::int16_t captureHistory[14][64][6];                    // [piece][to][captured kind]
    Move counterMoves[14][64];                                 // by the previous move's piece, to
    std::int16_t contHistory[14][64][14][64];                  // [piece][to] of a move, then
                                                               // its follower's [piece][to]
    Move pv[strongMaxPly + 1][strongMaxPly + 1];               // line from each ply
    int pvLength[strongMaxPly + 1];
    StrongPawnCache pawnCache;
    // What searches found beyond the evaluation, by side to move and pawn
    // placement, in 1/32 centipawn: added to the evaluation.
    std::int16_t correction[2][strongCorrectionEntries];
    StrongRootMove rootMoves[maxMovesPerList];
    int rootCount;
    int pvFirst;          // root moves before it are left out (their MultiPV lines are done)
    std::uint64_t nodes;  // this search's nodes, quiescence included
    int selDepth;         // deepest ply reached
    int rootDepth;        // the iteration's depth
    int bestMoveChanges;  // root best-move changes in this iteration
    int nullMinPly;       // null move allowed only from this ply (verification)
    // 0: the main thread's record (it reads the input and the clock and
    // reports); 1..: a helper's. Set when the record is made.
    int thread;
    // nodes as the main thread may read it while the search runs: a helper
    // stores it every 1024 nodes and at the end of its search (relaxed: a
    // count a little behind is good enough for the node limit and the
    // reports). The main thread's own stays 0 (it reads nodes).
    std::atomic<std::uint64_t> publishedNodes;
    int learntSince;  // hashClears when the record last forgot what it learnt
    // The endgame tables' probe cache of the record's thread, nullptr when no
    // tables are open (strong/endtables.h); set at the start of each search.
    ProbeCache* tableCache;
    std::uint64_t tableHits;  // this search's successful table probes
    // tableHits as the main thread may read it, published with nodes.
    std::atomic<std::uint64_t> publishedTableHits;
};

inline StrongFrame& frameAt(StrongSearcher& s, int ply) {
    return s.frames[ply + strongFrameOffset];
}
