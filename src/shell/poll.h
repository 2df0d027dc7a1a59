// shell/poll.h: state of the input poll that the UCI front end shares.
#pragma once

// 1 while a line that stopped the search (" had a ufo ") still waits in the
// input buffer for the UCI loop; the poll then does not report it again.
// Cleared by the UCI front end when the search has ended.
extern int ufoWaiting;
