// keys.cpp: not written yet.
