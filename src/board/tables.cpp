// tables.cpp: not written yet.
