# Tests of the board area.
set(BOARD_TEST_SOURCES
)
if(BOARD_TEST_SOURCES)
  add_executable(board_tests ${BOARD_TEST_SOURCES})
  target_link_libraries(board_tests PRIVATE engine GTest::gtest_main)
  target_compile_definitions(board_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
  gtest_discover_tests(board_tests DISCOVERY_TIMEOUT 60)
endif()
