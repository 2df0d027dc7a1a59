# Tests of the eval area.
set(EVAL_TEST_SOURCES
)
if(EVAL_TEST_SOURCES)
  add_executable(eval_tests ${EVAL_TEST_SOURCES})
  target_link_libraries(eval_tests PRIVATE engine GTest::gtest_main)
  target_compile_definitions(eval_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
  gtest_discover_tests(eval_tests DISCOVERY_TIMEOUT 60)
endif()
