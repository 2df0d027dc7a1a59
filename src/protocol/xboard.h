// protocol/xboard.h: the front end for xboard GUIs (protocol version 2).
#pragma once

// Reads "Tarn.ini", sets up a new game and serves commands until "quit" or
// the end of input; does not return.
[[noreturn]] void xboardLoop();
// "move" with the move of the search just ended (and the moves left to the
// time control, counted down), or nothing but a line end when the search was
// interrupted; the interruption is forgotten.
void xboardAnnounce();
// The poll during a search: any waiting input stops it, unread. Returns 1
// when it did.
int xboardPoll();
