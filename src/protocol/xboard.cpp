// xboard.cpp: not written yet.
