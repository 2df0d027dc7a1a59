set(EVAL_SOURCES
  src/eval/eval.cpp
  src/eval/gameend.cpp
)
