// movetext.cpp: not written yet.
