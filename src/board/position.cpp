// board/position.cpp: the one game position, zero until the first FEN reading.
#include "board/position.h"

Position pos;
