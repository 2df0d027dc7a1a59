// strong/eval.h: the strong style's evaluation, its weights and the
// tables built from them.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "strong/weights.h"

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

// 1: the strong search evaluates with the network (strong/nnue.h, the one in
// use) instead of the hand-written evaluation below. Written by the option
// Use NNUE (strong/options.cpp) and the tools; each strong search reads it
// once, at its start.
extern int strongUseNnue;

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

// Score of b in centipawns from the side to move's view, within +-20000; 0
// when only the royal pieces are left (a draw by material). Allocates
// nothing and writes no state (but the cache of the second form).
int strongEvaluate(const Board& b);
int strongEvaluateCached(const Board& b, StrongPawnCache& cache);

// What one evaluation of b owes to each weight, for a tuner. Its score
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
int strongEvaluateTraced(const Board& b, StrongEvalTrace& trace);

// Game phase of b: 24 with every piece, 0 with the royal pieces and pawns.
int strongPhase(const Board& b);
