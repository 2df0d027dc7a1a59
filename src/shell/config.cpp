// config.cpp: not written yet.
