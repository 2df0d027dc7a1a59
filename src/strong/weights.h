// strong/weights.h: the numbers of the strong evaluation, as one record
// (what the tuner writes and the default weights fill).
#pragma once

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
