// makemove.cpp: not written yet.
