// board/keys.h: Zobrist key numbers, fixed for every build (splitmix64 from 0).
#pragma once

#include <array>

#include "board/types.h"

extern const std::array<std::array<HashKey, 144>, 13> pieceKeys;  // [code][square]
extern const std::array<HashKey, 16> castleKeys;                  // [castleFlags]
extern const std::array<HashKey, 144> epKeys;                     // [en_pas]; entry 0 = no square
extern const std::array<HashKey, 2> sideKeys;                     // [side]
