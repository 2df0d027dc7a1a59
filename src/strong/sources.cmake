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
  src/strong/endtables.cpp
)
# The default network, put into the binary by nnue_default.cpp as an array
# generated from the file.
set(TARN_NNUE_DEFAULT ${CMAKE_CURRENT_SOURCE_DIR}/nets/default.nnue)
set(TARN_NNUE_ARRAY ${CMAKE_CURRENT_BINARY_DIR}/generated/nnue_default.inc)
add_custom_command(
  OUTPUT ${TARN_NNUE_ARRAY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TARN_NNUE_DEFAULT} -DOUTPUT=${TARN_NNUE_ARRAY}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed-file.cmake
  DEPENDS ${TARN_NNUE_DEFAULT} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed-file.cmake
  COMMENT "Embedding the default network")
set_source_files_properties(src/strong/nnue_default.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/generated
  OBJECT_DEPENDS ${TARN_NNUE_ARRAY})
