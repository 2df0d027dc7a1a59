# The training data is the same whether a run makes its chunks at once or is
# stopped and resumed: TOOL (a ;-list) makes chunks 0-1 of two games each in
# DIR/whole, then chunk 0 alone in DIR/resumed and chunks 0-1 there again
# (which must make chunk 1 only, after a half-written .tmp left by a killed
# run); the chunk files must be equal byte for byte, and a record is 32 bytes.
# --first-chunk 1 makes chunk 1 alone, the same. The evaluation is chosen
# by --eval: the network file NET (the one in the
# binary) gives the default's data, the hand-written evaluation other data,
# and a missing file is refused with its name before any game.
#   cmake -DTOOL=... -DDIR=... -DNET=... -P tests/gendata_resume.cmake
file(REMOVE_RECURSE ${DIR})
set(args gendata --seed 5 --games-per-chunk 2 --nodes 500 --max-plies 60)
execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/whole --chunks 2 RESULT_VARIABLE s1
                ERROR_QUIET)
execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/resumed --chunks 1 RESULT_VARIABLE s2
                ERROR_QUIET)
file(WRITE ${DIR}/resumed/chunk-000001.tmp "half a chunk")
execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/resumed --chunks 2 RESULT_VARIABLE s3
                ERROR_VARIABLE log)
execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/alone --first-chunk 1 --chunks 2
                RESULT_VARIABLE s7 ERROR_QUIET)
if(NOT s1 EQUAL 0 OR NOT s2 EQUAL 0 OR NOT s3 EQUAL 0 OR NOT s7 EQUAL 0)
  message(FATAL_ERROR "gendata failed: ${s1} ${s2} ${s3} ${s7}")
endif()
if(EXISTS ${DIR}/alone/chunk-000000.bin)
  message(FATAL_ERROR "--first-chunk 1 made chunk 0")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/whole/chunk-000001.bin
                        ${DIR}/alone/chunk-000001.bin RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "chunk 1 made alone differs from the whole run's")
endif()
if(log MATCHES "chunk-000000")
  message(FATAL_ERROR "the resumed run made chunk 0 again: ${log}")
endif()
foreach(chunk chunk-000000.bin chunk-000001.bin)
  file(SIZE ${DIR}/whole/${chunk} size)
  math(EXPR rest "${size} % 32")
  if(size EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "${chunk}: ${size} bytes, not a whole number of records")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/whole/${chunk}
                          ${DIR}/resumed/${chunk} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${chunk} differs between the whole and the resumed run")
  endif()
endforeach()

execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/file --chunks 1 --eval ${NET}
                RESULT_VARIABLE s4 ERROR_QUIET)
execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/hce --chunks 1 --eval hce
                RESULT_VARIABLE s5 ERROR_QUIET)
execute_process(COMMAND ${TOOL} ${args} --out ${DIR}/missing --chunks 1 --eval ${DIR}/no.nnue
                RESULT_VARIABLE s6 ERROR_VARIABLE missing)
if(NOT s4 EQUAL 0 OR NOT s5 EQUAL 0)
  message(FATAL_ERROR "gendata --eval failed: ${s4} ${s5}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/whole/chunk-000000.bin
                        ${DIR}/file/chunk-000000.bin RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "--eval with the default network's file made other data")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/whole/chunk-000000.bin
                        ${DIR}/hce/chunk-000000.bin RESULT_VARIABLE differ)
if(NOT differ)
  message(FATAL_ERROR "--eval hce made the network's data")
endif()
if(s6 EQUAL 0 OR NOT missing MATCHES "no.nnue: cannot be opened" OR EXISTS ${DIR}/missing/chunk-000000.bin)
  message(FATAL_ERROR "a missing network was not refused: ${s6} ${missing}")
endif()
