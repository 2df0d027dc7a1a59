# Tests of the endgame tables.
add_executable(tables_tests tests/tables_test.cpp)
target_link_libraries(tables_tests PRIVATE engine GTest::gtest_main)
gtest_discover_tests(tables_tests DISCOVERY_TIMEOUT 60)

set(TABLES_TOOL_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tarn-tool>)
add_test(NAME tables_tool.gen_resume_verify
         COMMAND ${CMAKE_COMMAND} "-DTOOL=${TABLES_TOOL_COMMAND}"
                 -DDIR=${CMAKE_CURRENT_BINARY_DIR}/tables-tool-test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/tables_tool.cmake)

# The solver's threads under the thread sanitizer (make tsan-test).
if(TARN_TSAN)
  add_test(NAME tables.threads_make_the_same_table
           COMMAND tables_tests --gtest_filter=Tables.ThreadsMakeTheSameTable)
  set_tests_properties(tables.threads_make_the_same_table PROPERTIES LABELS threads)
endif()
