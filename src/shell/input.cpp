// input.cpp: not written yet.
