set(EVAL_SOURCES
  src/eval/eval.cpp
  src/eval/pieces.cpp
  src/eval/pawns.cpp
  src/eval/gameend.cpp
  src/eval/nnue.cpp
  src/eval/nnue_default.cpp
)
# The default network, put into the binary by nnue_default.cpp.
set(TARN_NNUE_DEFAULT ${CMAKE_CURRENT_SOURCE_DIR}/nets/default.nnue)
set_source_files_properties(src/eval/nnue_default.cpp PROPERTIES
  COMPILE_DEFINITIONS TARN_NNUE_DEFAULT="${TARN_NNUE_DEFAULT}"
  OBJECT_DEPENDS ${TARN_NNUE_DEFAULT})
