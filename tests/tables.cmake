# Tests of the endgame tables.
add_executable(tables_tests tests/tables_test.cpp)
target_link_libraries(tables_tests PRIVATE engine GTest::gtest_main)
gtest_discover_tests(tables_tests DISCOVERY_TIMEOUT 60)
