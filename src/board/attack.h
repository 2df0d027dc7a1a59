// board/attack.h: attack detection.
#pragma once

#include "board/types.h"

// 1 when a piece of bySide (1 white, 0 black) attacks square, else 0.
int squareAttacked(Square square, int bySide);
