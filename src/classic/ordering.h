// classic/ordering.h: what move ordering learns during a search.
#pragma once

#include "board/movegen.h"

// Killers of each ply, best first. noMove when a search starts; written only
// by storeKiller (quiet cut-offs of alphaBeta and quiesce).
extern MoveScore killer1[maxPly], killer2[maxPly], killer3[maxPly];
// Cut-off scores of killer1 and killer2; -10000 when a search starts and
// after every completed iteration.
extern int killerScore1[maxPly], killerScore2[maxPly];
// Per ply, the last move that cut off with a score above 9000. Never cleared
// by a search (all zero at start-up).
extern MoveScore mateKiller[maxPly];

constexpr int orderTop = 10000000;  // PV, hash and mate-killer moves
constexpr int killer1Bonus = 20000;
constexpr int killer2Bonus = 19000;
constexpr int killer3Bonus = 18000;

// Rescores the list of the current ply just generated: the previous
// iteration's PV move (while followPv is set; clears followPv when the list
// lacks it), the hash move and the mate killer get orderTop, the killers a
// bonus. The first matching rule applies.
void orderMoves(MoveScore hashMove);
// Records a cut-off move with its score in the killer slots of the current ply.
void storeKiller(int score, MoveScore move);
// Killers noMove and killer scores -10000 for every ply.
void clearKillers();
// Killer scores -10000 for every ply; the killer moves stay.
void resetKillerScores();
