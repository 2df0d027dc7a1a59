// classic/eval.h: the static evaluation and its scratch state.
#pragma once

#include "board/types.h"

// Weights of the option-scaled terms, in 128ths (128 leaves a term as it is).
// Engine-wide settings: written at start-up (shell/engine.cpp) and by the
// options (classic/options.cpp), which store any integer.
extern int kingSafetyWeight;
extern int passedPawnWeight;
extern int pawnStructureWeight;
constexpr int defaultKingSafetyWeight = 128;
constexpr int defaultPassedPawnWeight = 176;
constexpr int defaultPawnStructureWeight = 96;

// A weight as the evaluation applies it: within +-8192 (64 times a term's
// own size), so that no product or sum of the evaluation can overflow.
constexpr int maxAppliedWeight = 8192;
constexpr int appliedWeight(int weight) {
    return weight > maxAppliedWeight ? maxAppliedWeight
                                     : (weight < -maxAppliedWeight ? -maxAppliedWeight : weight);
}

// Piece counts, per-file pawn facts and the four sums of the last
// evaluation. Rebuilt from nothing by every evaluate(); files are indexed
// file + 1 so entries 0 and 9 are sentinels that keep their reset values.
struct EvalState {
    int wRc, bRc;              // rooks
    int wNc, bNc;              // commoners
    int wBc, bBc;              // bishops
    int wQc, bQc;              // queens
    int wBishopSq, bBishopSq;  // square of the last bishop met, 0 = none
    int wmajors, bmajors;      // pieces other than pawns and the royal piece
    int wPawns, bPawns;
    int bPawnRank[10];  // highest rank of a black pawn on the file, 0 = none
    int wPawnRank[10];  // lowest rank of a white pawn on the file, 7 = none
    int bPawnsOnFile[10];
    int wPawnsOnFile[10];
    int bPawnRanks, wPawnRanks;  // bit r set: a pawn of that colour on rank r
    // Byte f (file f, 0 = a) has bit r set for a pawn of that colour on rank r.
    std::uint64_t bPawnFiles, wPawnFiles;
    int mgBlack, egBlack;
    int mgWhite, egWhite;
};
extern EvalState evalState;

// Score of the main board in centipawns from the side to move's view. Writes only
// evalState; allocates nothing. Runs at every quiescence node.
int evaluate();
// 1 when the material on the board can still win (read after evaluate()).
int materialCanWin();

// The steps of evaluate(), callable on their own by tests and tools.
// Resets evalState and fills its counts from the main board's piece list.
void scanPieces();
// Adds every term into the four sums of evalState (all 0 for a pawnless
// position that cannot be won). Needs the counts of scanPieces().
void evalPieces();
// Adds the pawn on square to its colour's sums (material, table, structure,
// passed-pawn terms).
void evalPawn(Square square);
// Outpost bonus of the commoner on square: bonus, or bonus / 4 when no enemy
// pawn stands above it on a neighbour file, the enemy has no commoner, and
// its bishops can reach the square's colour.
int outpostAdjust(Square square, int bonus);
// Game phase 0 (all pieces) .. 24 (royal pieces and pawns) of the counts.
int evalPhase();
// White's score of the opening and endgame differences blended by phase.
int taperedScore(int mg, int eg, int phase);
