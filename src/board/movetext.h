// board/movetext.h: coordinate move text.
#pragma once

#include "board/types.h"

// "e2e4", or "a7a8q" with q, r, b or m (commoner); "0000" for the empty move.
// Static buffer, overwritten by the next call.
const char* moveToText(Move move);
// "e3"; empty text for square 0. Static buffer of its own.
const char* squareName(Square square);
