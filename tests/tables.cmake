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

# Through the engine binary, with the tables of three men made by a fixture
# at test time.
if(TARN_PROCESS_TESTS)
  set(TARN_UCI_TABLES ${CMAKE_CURRENT_BINARY_DIR}/tables-uci-test)
  add_test(NAME tables_uci.make_tables
           COMMAND ${TABLES_TOOL_COMMAND} tables gen --out ${TARN_UCI_TABLES} --men 3 --threads 2)
  set_tests_properties(tables_uci.make_tables PROPERTIES FIXTURES_SETUP tables3)
  add_executable(tables_uci_tests tests/tables_test_uci.cpp)
  target_include_directories(tables_uci_tests PRIVATE tests)
  target_link_libraries(tables_uci_tests PRIVATE test_support GTest::gtest_main)
  target_compile_definitions(tables_uci_tests PRIVATE TARN_TEST_TABLES="${TARN_UCI_TABLES}")
  # "tables-threads": in the thread sanitizer's run too (make tsan-test takes
  # -L threads, a pattern), not in the Windows build's run of the Linux
  # tests under Wine (-L engine): that build has no zlib and refuses the
  # fixture's compressed tables.
  gtest_discover_tests(tables_uci_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS tables-threads FIXTURES_REQUIRED tables3)
endif()
