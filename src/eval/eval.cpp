// eval.cpp: not written yet.
