# Tests of the evaluation tuner of tarn-tool, in process.
add_executable(tune_tests tests/tune_test.cpp tools/tune_tool.cpp)
target_include_directories(tune_tests PRIVATE tools)
target_link_libraries(tune_tests PRIVATE engine Threads::Threads GTest::gtest_main)
gtest_discover_tests(tune_tests DISCOVERY_TIMEOUT 60)

# The training data of the network: seeded, resumed chunk by chunk.
add_test(NAME gendata_tool.resume
         COMMAND ${CMAKE_COMMAND} "-DTOOL=$<TARGET_FILE:tarn-tool>"
                 -DDIR=${CMAKE_CURRENT_BINARY_DIR}/gendata-resume
                 -DNET=${CMAKE_CURRENT_SOURCE_DIR}/nets/default.nnue
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/gendata_resume.cmake)
