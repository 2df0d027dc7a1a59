set(TOOL_SOURCES
  tools/perft_tool.cpp
  tools/eval_tool.cpp
  tools/bench_tool.cpp
  tools/referee_tool.cpp
  tools/selfplay_tool.cpp
  tools/tune_tool.cpp
)
