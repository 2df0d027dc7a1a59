// search/frontend.h: what the search asks of the front ends. Implemented in
// protocol/, so that search/ includes no front end.
#pragma once

// One thinking line after a completed iteration with its root score.
void reportIteration(int score);
// Called every 2048 nodes: reacts to waiting input (may set stopped, or turn
// a pondering search into a timed one).
int pollInput();
// An endless search ("go infinite", "go ponder") that ended by itself waits
// here until the GUI ends it ("stop", "ponderhit", or another command).
void awaitSearchEnd();
