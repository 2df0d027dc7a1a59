// board/dump.h: the board dump of the "pr" command.
#pragma once

// The main board, as the "pr" command shows it.
void printBoard();
