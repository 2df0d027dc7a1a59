// gameend.cpp: not written yet.
