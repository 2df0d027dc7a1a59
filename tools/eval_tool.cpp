// eval_tool.cpp: not written yet.
