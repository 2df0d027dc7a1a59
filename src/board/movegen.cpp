// movegen.cpp: not written yet.
