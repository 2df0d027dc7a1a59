# Tests of the search: in-process, and through the engine binary under UCI.
add_executable(search_tests tests/search_test.cpp)
target_link_libraries(search_tests PRIVATE engine test_support GTest::gtest_main)
target_compile_definitions(search_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
gtest_discover_tests(search_tests DISCOVERY_TIMEOUT 60)

add_executable(search_uci_tests tests/search_test_uci.cpp)
target_link_libraries(search_uci_tests PRIVATE test_support GTest::gtest_main)
target_compile_definitions(search_uci_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
gtest_discover_tests(search_uci_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine)

# The self-play data of the evaluation tuner.
add_test(NAME selfplay_tool.same_seed_same_games
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-tool>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/selfplay_check.cmake)
add_test(NAME selfplay_tool.strong_same_seed_same_games
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-tool> -DSTYLE=strong
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/selfplay_check.cmake)

# The reported lines against the rules (the engine binary, checked in process).
add_executable(lines_tests tests/lines_test.cpp)
target_link_libraries(lines_tests PRIVATE engine test_support GTest::gtest_main)
target_compile_definitions(lines_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}")
gtest_discover_tests(lines_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine)
