// search.cpp: not written yet.
