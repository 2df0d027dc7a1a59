// board/usermove.h: moves sent as text by a GUI.
#pragma once

#include "board/types.h"

// Finds the legal move of text ("e2e4", "a7a8q"; m or n for the commoner) and
// plays it. Returns its move-stack index or -1; promoted = 1 when the match
// was a promotion. Writes "ILLEGAL PARSE" for text that is no coordinate
// move and "illegal move!" for one that leaves the royal piece attacked.
int parseUserMove(const char* text, int& promoted);

// What checkUserMove found.
enum class UserMove {
    legal,         // move holds it
    notAMove,      // the text is no coordinate move
    noSuchMove,    // no move of the position has its squares (and promotion)
    intoCheck,     // it would leave the royal piece attacked
    staysInCheck,  // the royal piece is attacked and stays so
};
// The legal move of text (as parseUserMove reads it), without playing it
// or writing anything.
UserMove checkUserMove(const char* text, Move& move);
// Index of the first generated move with text's squares, or -1; plays nothing.
int findMove(const char* text);
