// tables/convert.h: between the board's positions and table positions.
#pragma once

#include <string>

#include "board/position.h"
#include "tables/index.h"

// p as a table position: false when p has castling rights, an en passant
// square, or more than tableMaxMen men (q then unspecified).
bool tablePosFromPosition(const Position& p, TablePos& q);
// The FEN of q (Tarn's letters, N the commoner), half-move clock 0.
std::string tablePosFen(const TablePos& q);
