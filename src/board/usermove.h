// board/usermove.h: moves sent as text by a GUI.
#pragma once

// Finds the legal move of text ("e2e4", "a7a8q"; m or n for the commoner) and
// plays it. Returns its move-stack index or -1; promoted = 1 when the match
// was a promotion. Writes its own messages for bad text or an illegal move.
int parseUserMove(const char* text, int& promoted);
// xboard's entry: plays text or answers "no pv move" / "not understood".
void applyUserMove(const char* text);
// Index of the first generated move with text's squares, or -1; plays nothing.
int findMove(const char* text);
