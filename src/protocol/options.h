// protocol/options.h: the configuration file and the engine's options. The
// engine's own change the table size (numelem, then initHash), ownBook and
// the search settings of search/limits.h; each style's options are its row's
// (search/style.h), listed and set here with them.
#pragma once

// The UCI option Ponder: the GUI may send "go ponder" (the engine ponders
// only when told to, so it only keeps the value).
extern int ponderOption;

// The table size from the first line of "Tarn.ini", when the file exists
// (rebuilds the table), and the style from a second line "Style=Strong" (or
// "Style=Classic"). Called once by the xboard front end.
void readConfig();
// A whole "setoption" line: Hash, OwnBook, KingSafety, PassedPawn,
// PawnStructure, Threads, MultiPV, Ponder, Clear Hash, Skill Level, Style (and under
// the strong style its tunable numbers); UCI_Variant
// (knightmate only) and unknown names are accepted silently.
void setOption(const char* line);
// The "option name ..." lines of the options beyond Hash, OwnBook and
// UCI_Variant.
void printUciOptions();
// The "feature option=..." lines of the options xboard GUIs show, with their
// current values.
void printXboardOptions();
// xboard's "cores N", text being what follows the command word: the number
// of searcher threads, as the option Threads sets it.
void setXboardCores(const char* text);
// xboard's "egtpath tarn DIR", text being DIR to the end of the line: the
// folder of the endgame tables, as the UCI option TableFolder sets it.
void setXboardTablePath(const char* text);
// xboard's "option NAME=VALUE" (or "option NAME" for a button), text being
// what follows the command word; false for an unknown name.
bool setXboardOption(const char* text);
