// search/frontend.h: what the search asks of the front ends. Implemented in
// protocol/ (reporting) and shell/ (input polling), so that search/ includes
// no front end.
#pragma once

// One thinking line after a completed iteration with its root score.
void reportIteration(int score);
// "move" / "bestmove" after the search of calc().
void reportMove();
// Called every 2048 nodes: reacts to waiting input (may set stopped).
int pollInput();
