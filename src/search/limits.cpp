// limits.cpp: not written yet.
