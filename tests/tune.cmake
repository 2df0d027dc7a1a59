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

# The network's whole way on a few games: data, one epoch of training, the
# export read by the engine with the trainer's scores (skipped without
# PyTorch for /usr/bin/python3).
if(EXISTS /usr/bin/python3)
  add_test(NAME train_nnue.end_to_end COMMAND /usr/bin/python3
           ${CMAKE_CURRENT_SOURCE_DIR}/tests/train_test.py)
  set_tests_properties(train_nnue.end_to_end PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "TARN_TOOL=$<TARGET_FILE:tarn-tool>;PYTHONDONTWRITEBYTECODE=1")
endif()
