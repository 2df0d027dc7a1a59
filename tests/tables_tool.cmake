# tarn-tool tables end to end: TOOL (a ;-list) makes the 3-men set in DIR
# (KPvK last, from the four pawnless ones),
# verifies it one ply deep, samples positions with their values, makes it
# again keeping every table, then remakes
# only a removed table and one left broken; a broken table is named by
# verify with its fault (exit 1), and a missing folder is refused.
#   cmake -DTOOL=... -DDIR=... -P tests/tables_tool.cmake
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${TOOL} tables gen --out ${DIR} --men 3 --threads 2
                RESULT_VARIABLE s1 OUTPUT_VARIABLE first)
if(NOT s1 EQUAL 0 OR NOT first MATCHES "\\[5/5\\] KPvK: [0-9]+ positions")
  message(FATAL_ERROR "gen failed (${s1}): ${first}")
endif()
if(NOT first MATCHES "positions/s" OR NOT first MATCHES "s left")
  message(FATAL_ERROR "gen printed no progress: ${first}")
endif()
execute_process(COMMAND ${TOOL} tables verify ${DIR} RESULT_VARIABLE s2 OUTPUT_VARIABLE verified)
if(NOT s2 EQUAL 0 OR NOT verified MATCHES "verify: 5 tables, 0 bad")
  message(FATAL_ERROR "verify failed (${s2}): ${verified}")
endif()
# Random positions with their values, read from the mapped files: royal
# knight and queen against royal knight is won with white to move, lost
# with black to move, from every position.
execute_process(COMMAND ${TOOL} tables sample ${DIR} 20 5 RESULT_VARIABLE s6 OUTPUT_VARIABLE sampled)
string(STRIP "${sampled}" samples)
string(REPLACE ";" "|" samples "${samples}")
string(REPLACE "\n" ";" samples "${samples}")
list(LENGTH samples drawn)
if(NOT s6 EQUAL 0 OR NOT drawn EQUAL 20)
  message(FATAL_ERROR "sample gave not 20 positions (${s6}): ${sampled}")
endif()
set(queens 0)
foreach(line IN LISTS samples)
  if(NOT line MATCHES "^[1-8KkQRBNP/]+ [wb] - - 0 1[|](win [0-9]+|loss [0-9]+|draw)$")
    message(FATAL_ERROR "a sample line out of shape: ${line}")
  endif()
  if(line MATCHES "Q")
    math(EXPR queens "${queens} + 1")
    if((line MATCHES " w " AND NOT line MATCHES "[|]win ") OR (line MATCHES " b " AND NOT line MATCHES "[|]loss "))
      message(FATAL_ERROR "a sampled value of KQvK is wrong: ${line}")
    endif()
  endif()
endforeach()
if(queens EQUAL 0)
  message(FATAL_ERROR "no KQvK position among the samples: ${sampled}")
endif()
file(READ ${DIR}/KQvK.tarntb kept HEX)
file(REMOVE ${DIR}/KRvK.tarntb)
file(READ ${DIR}/KBvK.tarntb whole HEX)
string(SUBSTRING "${whole}" 0 400 half)
file(REMOVE ${DIR}/KBvK.tarntb)
file(WRITE ${DIR}/KBvK.tarntb "${half}")
execute_process(COMMAND ${TOOL} tables gen --out ${DIR} --men 3 --threads 2
                RESULT_VARIABLE s3 OUTPUT_VARIABLE second)
if(NOT s3 EQUAL 0 OR NOT second MATCHES "KQvK: kept" OR NOT second MATCHES "KNvK: kept"
   OR NOT second MATCHES "KRvK: [0-9]+ positions" OR NOT second MATCHES "KBvK: [0-9]+ positions")
  message(FATAL_ERROR "the resumed run did not keep the sound tables and remake the rest (${s3}): ${second}")
endif()
file(READ ${DIR}/KQvK.tarntb again HEX)
file(READ ${DIR}/KBvK.tarntb remade HEX)
if(NOT again STREQUAL kept OR NOT remade STREQUAL whole)
  message(FATAL_ERROR "a kept or remade table differs from the first run's")
endif()
# A table file that holds something else.
file(WRITE ${DIR}/KNvK.tarntb "TARNTB\r\n and then no table")
execute_process(COMMAND ${TOOL} tables verify ${DIR} RESULT_VARIABLE s4 OUTPUT_VARIABLE damaged)
if(NOT s4 EQUAL 1 OR NOT damaged MATCHES "KNvK.tarntb: too short for a header")
  message(FATAL_ERROR "a damaged table was not named (${s4}): ${damaged}")
endif()
execute_process(COMMAND ${TOOL} tables verify ${DIR}/none RESULT_VARIABLE s5 OUTPUT_VARIABLE none)
if(NOT s5 EQUAL 1 OR NOT none MATCHES "no tables in")
  message(FATAL_ERROR "a missing folder was not refused (${s5}): ${none}")
endif()
file(REMOVE_RECURSE ${DIR})
