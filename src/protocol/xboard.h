// protocol/xboard.h: the front end for xboard GUIs (protocol version 2).
#pragma once

// Reads "Tarn.ini", sets up a new game and serves commands until "quit" or
// the end of input; does not return.
[[noreturn]] void xboardLoop();
