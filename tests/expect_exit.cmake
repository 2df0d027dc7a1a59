# Runs COMMAND (a ;-list) and checks its exit status (STATUS) and that its
# standard error matches the regular expression STDERR.
#   cmake -DCOMMAND=... -DSTATUS=2 -DSTDERR=... -P tests/expect_exit.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstderr: ${err}")
endif()
if(NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match \"${STDERR}\": ${err}")
endif()
