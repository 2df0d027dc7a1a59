set(EVAL_SOURCES
  src/eval/gameend.cpp
)
