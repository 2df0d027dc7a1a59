// board/keys.h: Zobrist key numbers, fixed for every build (splitmix64 from 0).
#pragma once

#include "board/position.h"

extern const HashKey pieceKeys[13][144];
extern const HashKey castleKeys[16];
extern const HashKey epKeys[144];
extern const HashKey sideKeys[2];

// The key of pos computed from scratch (FEN reading, and checks in tests).
HashKey computeKey();
