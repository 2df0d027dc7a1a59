// board/dump.h: the board dump of the "pr" command.
#pragma once

void printBoard();
