// engine.cpp: not written yet.
