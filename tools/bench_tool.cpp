// bench_tool.cpp: not written yet.
