// fen.cpp: not written yet.
