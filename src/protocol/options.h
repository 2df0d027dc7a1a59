// protocol/options.h: the configuration file and the engine's options. They
// change the table size (numelem, then initHash), ownBook and the evaluation
// weights of eval/eval.h.
#pragma once

// The table size from the first line of "Tarn.ini", when the file exists;
// rebuilds the table. Called once by the xboard front end.
void readConfig();
// A whole "setoption" line: Hash, OwnBook, KingSafety, PassedPawn,
// PawnStructure; UCI_Variant (knightmate only) and unknown names are
// accepted silently.
void setOption(const char* line);
