// dump.cpp: not written yet.
