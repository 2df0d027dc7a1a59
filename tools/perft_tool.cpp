// perft_tool.cpp: not written yet.
