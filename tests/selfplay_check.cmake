# tarn-tool selfplay: the same games for the same seed, and every line a FEN
# with White's result.
#   cmake -DTOOL=path/to/tarn-tool -P tests/selfplay_check.cmake
#   cmake -DTOOL=path/to/tarn-tool -DSTYLE=strong -P tests/selfplay_check.cmake
set(args selfplay --games 3 --nodes 3000 --random-plies 6 --seed 7)
if(DEFINED STYLE)
  list(APPEND args --style ${STYLE})
endif()
execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE s1 OUTPUT_VARIABLE first ERROR_QUIET)
execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE s2 OUTPUT_VARIABLE second ERROR_QUIET)
if(NOT s1 EQUAL 0 OR NOT s2 EQUAL 0)
  message(FATAL_ERROR "selfplay failed: ${s1} ${s2}")
endif()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the same seed gave other games")
endif()
# ';' would split CMake's list items: read it as '|'.
string(REPLACE ";" "|" second "${second}")
string(REGEX MATCHALL "[^\n]+" all "${second}")
list(LENGTH all count)
if(count LESS 30)
  message(FATAL_ERROR "only ${count} positions from 3 games")
endif()
foreach(line IN LISTS all)
  if(NOT line MATCHES "^[1-8prnbqkPRNBQK/]+ [wb] (-|[KQkq]+) (-|[a-h][36]) [0-9]+ 1[|](1|0|0[.]5)$")
    message(FATAL_ERROR "not a labelled position: ${line}")
  endif()
endforeach()
