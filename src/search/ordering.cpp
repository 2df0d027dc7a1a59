// ordering.cpp: not written yet.
