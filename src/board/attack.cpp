// attack.cpp: not written yet.
