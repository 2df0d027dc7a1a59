# Tests of the protocol area.
set(PROTOCOL_TEST_SOURCES
)
if(PROTOCOL_TEST_SOURCES)
  add_executable(protocol_tests ${PROTOCOL_TEST_SOURCES})
  target_link_libraries(protocol_tests PRIVATE engine GTest::gtest_main)
  target_compile_definitions(protocol_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
  gtest_discover_tests(protocol_tests DISCOVERY_TIMEOUT 60)
endif()
