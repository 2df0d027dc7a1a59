// eval/strongeval.h: the strong style's evaluation, its weights and the
// tables built from them.
#pragma once

#include <cstdint>

#include "board/types.h"

// Kinds of piece the weights speak of; a piece code's kind is (code - 1) / 2.
enum StrongKind : int {
    kindPawn,
    kindCommoner,
    kindBishop,
    kindRook,
    kindQueen,
    kindRoyal,
    kindCount,
};

constexpr int kindOf(int code) { return (code - 1) >> 1; }

// A weight of the opening and one of the endgame; the evaluation blends the
// two sums by the game phase.
struct EvalPair {
    int mg;  // centipawns with every piece on the board
    int eg;  // centipawns with the royal pieces and pawns alone
};

// Every number of the evaluation. Square tables are from White's view with
// index 0 = a8 .. 63 = h1 (the board as printed); a black piece reads the
// square mirrored. Ranks of pawns are relative: 0 = own home rank, 7 = the
// promotion rank. A tuner changes these, then calls strongEvalRebuild().
struct StrongWeights {
    EvalPair material[kindCount];  // the royal piece's stays 0
    EvalPair psqt[kindCount][64];
    // By the number of squares a piece reaches that hold no own piece and
    // are not attacked by an enemy pawn.
    EvalPair mobilityCommoner[9];
    EvalPair mobilityBishop[14];
    EvalPair mobilityRook[15];
    EvalPair mobilityQueen[28];
    // Pawn structure.
    EvalPair pawnIsolated;
    EvalPair pawnDoubled;
    EvalPair pawnBackward;
    EvalPair pawnPhalanx[8];    // by rank: an own pawn beside it
    EvalPair pawnSupported[8];  // by rank: defended by an own pawn
    // Passed pawns, by rank, and what helps or stops them.
    EvalPair passed[8];
    EvalPair passedFreePath[8];      // no piece on the way to the last rank
    EvalPair passedEnemyRoyalJumps;  // per jump the enemy royal piece needs to the stop square
    EvalPair passedOwnRoyalJumps;    // per jump of the own royal piece to it
    EvalPair passedRookFile;  // on the a or h file, where a jumping royal piece stops it badly
    // Pieces.
    EvalPair bishopPair;
    EvalPair rookOpenFile;
    EvalPair rookHalfOpenFile;
    EvalPair threatByPawn;  // per own piece attacked by an enemy pawn
    // Per own piece of a kind attacked by an enemy commoner or bishop, by a
    // rook; per own piece attacked and not defended.
    EvalPair threatByMinor[kindCount];
    EvalPair threatByRook[kindCount];
    EvalPair hanging;
    // The royal piece: its safe jump squares, and the enemy's attack on the
    // squares around it (the jump squares and the eight next to it).
    EvalPair royalFlight[9];
    int royalAttackUnits[kindCount];  // per attacked zone square, by attacker kind
    int royalCheckUnits[kindCount];   // per safe checking square, by checker kind
    int royalSafetyScale;             // opening penalty = units^2 * scale / 256
    int royalSafetyCap;               // most the penalty takes
    EvalPair royalShield;             // per own pawn on the three squares in front
    EvalPair tempo;                   // for the side to move
};

// Groups of terms beyond material and squares, as bits of strongEvalTerms
// (all on by default), so that a match can weigh a group against none.
constexpr int evalTermMobility = 1;  // mobility
constexpr int evalTermPawns = 2;     // pawn structure and passed pawns
constexpr int evalTermRoyal = 4;     // flight squares, attack, shield
constexpr int evalTermPieces = 8;    // bishop pair, rook files, pawn threats
constexpr int evalTermChecks = 16;   // safe checking squares of the enemy pieces
constexpr int evalTermThreats = 32;  // pieces attacked by lesser ones, or undefended
constexpr int evalTermsAll = 63;
constexpr int evalTermsDefault = 15;
extern int strongEvalTerms;

// The weights in use, and the defaults they start from.
extern StrongWeights strongWeights;
extern const StrongWeights strongDefaultWeights;

// Rebuilds the tables derived from strongWeights (piece-square sums with
// material). Call after any change to strongWeights; start-up calls it.
void strongEvalRebuild();

// What the pawns alone give, remembered by pawn placement.
struct StrongPawnEntry {
    std::uint64_t key;        // the pawns' key (and the weights' version); 0 = no pawns
    std::uint64_t passed[2];  // bits (rank * 8 + file) of the passed pawns, [1] White's
    EvalPair score;           // structure and passed-pawn terms of both, White's view
};
constexpr int strongPawnEntries = 1 << 14;
// A searcher's pawn cache; all zero is empty.
struct StrongPawnCache {
    StrongPawnEntry entry[strongPawnEntries];
};

// Score of pos in centipawns from the side to move's view, within +-20000.
// Allocates nothing and writes no state (but the cache of the second form).
int strongEvaluate();
int strongEvaluateCached(StrongPawnCache& cache);

// What one evaluation of pos owes to each weight, for a tuner. Its score
// from White's view is, but for rounding and the +-20000 bound,
//   sum of coefficient * (w.mg * phase + w.eg * (24 - phase)) / 24
//   + fixedMg * phase / 24
// over the terms, w being the EvalPair of strongWeights that starts slot ints
// from the start of the record. The royal safety penalty, not linear in its
// weights, is in fixedMg; the cut of a pawnless edge is in the coefficients.
// A weight may appear in several terms.
struct StrongEvalTrace {
    static constexpr int maxTerms = 1024;
    struct Term {
        int slot;
        float coefficient;
    };
    Term terms[maxTerms];
    int count;
    bool overflow;  // more terms than maxTerms: the trace is incomplete
    int phase;      // 0..24
    float fixedMg;
    int score;  // what strongEvaluate() returns
};
int strongEvaluateTraced(StrongEvalTrace& trace);

// Game phase of pos: 24 with every piece, 0 with the royal pieces and pawns.
int strongPhase();
