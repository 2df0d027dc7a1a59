# Tests of the strong style: in process, and through the engine binary.
add_executable(strong_tests tests/strong_test.cpp)
target_link_libraries(strong_tests PRIVATE engine GTest::gtest_main)
target_compile_definitions(strong_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
gtest_discover_tests(strong_tests DISCOVERY_TIMEOUT 60)

add_executable(strong_uci_tests tests/strong_test_uci.cpp)
target_link_libraries(strong_uci_tests PRIVATE test_support GTest::gtest_main)
# Some of them read the wall clock: each runs alone.
gtest_discover_tests(strong_uci_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine RUN_SERIAL TRUE)

# The threads of the strong style (labelled for the ThreadSanitizer build).
add_executable(threads_tests tests/threads_test.cpp)
target_link_libraries(threads_tests PRIVATE engine GTest::gtest_main)
gtest_discover_tests(threads_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS threads)

# Through the binary: "engine-threads" is in the runs of both labels (ctest -L
# takes a pattern).
add_executable(threads_uci_tests tests/threads_test_uci.cpp)
target_link_libraries(threads_uci_tests PRIVATE test_support GTest::gtest_main)
gtest_discover_tests(threads_uci_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine-threads)
