// think.cpp: not written yet.
