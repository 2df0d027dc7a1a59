// uci.cpp: not written yet.
