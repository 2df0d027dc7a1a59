# Tests of the front ends: end-to-end sessions with the tarn binary.
set(PROTOCOL_TEST_SOURCES
  tests/protocol_test_shell.cpp
  tests/protocol_test_uci.cpp
  tests/protocol_test_xboard.cpp
)
if(TARN_PROCESS_TESTS)
  add_executable(protocol_tests ${PROTOCOL_TEST_SOURCES})
  target_include_directories(protocol_tests PRIVATE tests)
  target_link_libraries(protocol_tests PRIVATE test_support GTest::gtest_main)
  target_compile_definitions(protocol_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}"
                             TARN_NNUE_DEFAULT="${TARN_NNUE_DEFAULT}")
  # Label "engine": they run the engine binary (or TARN_ENGINE) as a child.
  gtest_discover_tests(protocol_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine)
endif()

# The protocol fuzzer's corpus, replayed in process.
add_executable(protocol_fuzz_tests tests/protocol_fuzz_test.cpp tests/fuzz/protocol_input.cpp)
target_include_directories(protocol_fuzz_tests PRIVATE tests)
target_link_libraries(protocol_fuzz_tests PRIVATE engine GTest::gtest_main)
target_compile_definitions(protocol_fuzz_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
gtest_discover_tests(protocol_fuzz_tests DISCOVERY_TIMEOUT 60)

# When the engine answers, by the wall clock: each test alone (the Linux
# build's own engine only: Wine's start-up times are not the engine's).
if(TARN_PROCESS_TESTS)
  add_executable(protocol_timing_tests tests/protocol_test_timing.cpp)
  target_include_directories(protocol_timing_tests PRIVATE tests)
  target_link_libraries(protocol_timing_tests PRIVATE test_support GTest::gtest_main)
  gtest_discover_tests(protocol_timing_tests DISCOVERY_TIMEOUT 60 PROPERTIES RUN_SERIAL TRUE)
endif()
