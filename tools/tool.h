// tools/tool.h: the developer tool's commands. Each returns the exit status;
// argv[0] is the command name.
#pragma once

#include <vector>

#include "board/types.h"

int toolPerft(int argc, char** argv);
int toolEval(int argc, char** argv);
int toolBench(int argc, char** argv);
int toolReferee(int argc, char** argv);
int toolSelfplay(int argc, char** argv);
int toolTune(int argc, char** argv);

// The table of a freshly started engine (16 MB), unless there is one; its
// size report is not written.
void initQuietTable();

// The legal moves of the main board in generation order. Generation fills the list of
// the current ply; making and taking back a move generates nothing, so the
// list stays whole.
std::vector<Move> legalMoves();
