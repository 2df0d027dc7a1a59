# Tests of the rules.
set(BOARD_TEST_SOURCES
  tests/board_test.cpp
  tests/fuzz/board_input.cpp
)
add_executable(board_tests ${BOARD_TEST_SOURCES})
target_include_directories(board_tests PRIVATE tests)
target_link_libraries(board_tests PRIVATE engine GTest::gtest_main)
target_compile_definitions(board_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
gtest_discover_tests(board_tests DISCOVERY_TIMEOUT 60)
