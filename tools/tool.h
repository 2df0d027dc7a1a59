// tools/tool.h: the developer tool's commands. Each returns the exit status;
// argv[0] is the command name.
#pragma once

int toolPerft(int argc, char** argv);
int toolEval(int argc, char** argv);
int toolBench(int argc, char** argv);
int toolReferee(int argc, char** argv);
