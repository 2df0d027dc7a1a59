// perft.cpp: not written yet.
