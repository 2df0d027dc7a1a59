// tools/tool.h: the developer tool's commands. Each returns the exit status;
// argv[0] is the command name.
#pragma once

int toolPerft(int argc, char** argv);
int toolEval(int argc, char** argv);
int toolBench(int argc, char** argv);
int toolReferee(int argc, char** argv);
int toolSelfplay(int argc, char** argv);
int toolTune(int argc, char** argv);

// The table of a freshly started engine (16 MB), unless there is one; its
// size report is not written.
void initQuietTable();
