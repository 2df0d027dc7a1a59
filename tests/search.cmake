# Tests of the search area.
set(SEARCH_TEST_SOURCES
)
if(SEARCH_TEST_SOURCES)
  add_executable(search_tests ${SEARCH_TEST_SOURCES})
  target_link_libraries(search_tests PRIVATE engine GTest::gtest_main)
  target_compile_definitions(search_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
  gtest_discover_tests(search_tests DISCOVERY_TIMEOUT 60)
endif()
