// poll.cpp: not written yet.
