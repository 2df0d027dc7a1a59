set(EVAL_SOURCES
  src/eval/eval.cpp
  src/eval/pieces.cpp
  src/eval/pawns.cpp
  src/eval/gameend.cpp
)
