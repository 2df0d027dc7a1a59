// board/attack.h: attack detection.
#pragma once

#include "board/board.h"

// 1 when a piece of bySide (1 white, 0 black) attacks square on b, else 0.
int squareAttacked(const Board& b, Square square, int bySide);
