set(STRONG_SOURCES
  src/strong/params.cpp
  src/strong/eval.cpp
  src/strong/tt.cpp
  src/strong/order.cpp
  src/strong/search.cpp
  src/strong/time.cpp
  src/strong/think.cpp
  src/strong/threads.cpp
  src/strong/nnue.cpp
  src/strong/nnue_default.cpp
  src/strong/options.cpp
)
# The default network, put into the binary by nnue_default.cpp.
set(TARN_NNUE_DEFAULT ${CMAKE_CURRENT_SOURCE_DIR}/nets/default.nnue)
set_source_files_properties(src/strong/nnue_default.cpp PROPERTIES
  COMPILE_DEFINITIONS TARN_NNUE_DEFAULT="${TARN_NNUE_DEFAULT}"
  OBJECT_DEPENDS ${TARN_NNUE_DEFAULT})
