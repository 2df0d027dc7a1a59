// eval/eval.h: the static evaluation and its scratch state.
#pragma once

// Weights of the option-scaled terms, in 128ths (128 leaves a term as it is).
// Engine-wide settings: written at start-up and by the UCI options.
extern int kingSafetyWeight;     // default 128
extern int passedPawnWeight;     // default 176
extern int pawnStructureWeight;  // default 96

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
    int bPawnRank[10];     // highest rank of a black pawn on the file, 0 = none
    int wPawnRank[10];     // lowest rank of a white pawn on the file, 7 = none
    int bPawnsOnFile[10];
    int wPawnsOnFile[10];
    int bPawnRanks, wPawnRanks;  // bit r set: a pawn of that colour on rank r
    int mgBlack, egBlack;
    int mgWhite, egWhite;
};
extern EvalState evalState;

// Score of pos in centipawns from the side to move's view.
int evaluate();
// 1 when the material on the board can still win (read after evaluate()).
int materialCanWin();
