// tools/tool.h: the developer tool's commands. Each returns the exit status;
// argv[0] is the command name.
#pragma once

#include <string>
#include <vector>

#include "board/types.h"

int toolPerft(int argc, char** argv);
int toolEval(int argc, char** argv);
int toolBench(int argc, char** argv);
int toolReferee(int argc, char** argv);
int toolSelfplay(int argc, char** argv);
int toolTune(int argc, char** argv);
int toolGendata(int argc, char** argv);
int toolNnue(int argc, char** argv);
int toolTables(int argc, char** argv);

// The table of a freshly started engine (16 MB), unless there is one; its
// size report is not written.
void initQuietTable();

// The legal moves of the main board in generation order. Generation fills the list of
// the current ply; making and taking back a move generates nothing, so the
// list stays whole.
std::vector<Move> legalMoves();

// xorshift64*: the same sequence for the same seed on every machine.
struct ToolRandom {
    unsigned long long state;  // never 0
    unsigned next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<unsigned>((state * 2685821657736338717ull) >> 32);
    }
};

// The FENs of an openings file, one a line ('#' lines and empty ones left
// out); the start position alone for an empty path. False when the file
// cannot be read (a message names it on stderr).
bool readOpenings(const std::string& path, const char* command, std::vector<std::string>& out);

// The start of a self-play game: pos from fen, the search state of a fresh
// engine, then randomPlies random legal plies. False when fen is refused or
// the game is over before the engine's first move.
bool startGame(const std::string& fen, int randomPlies, ToolRandom& random);
// A search of pos with the set style, stopped after nodeLimit nodes, with
// nothing written; its result (bestMove) is returned and pos is unchanged.
MoveScore searchNodes(double nodeLimit);
