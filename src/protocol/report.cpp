// report.cpp: not written yet.
