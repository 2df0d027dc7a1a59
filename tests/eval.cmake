# Tests of the eval area.
set(EVAL_TEST_SOURCES
  tests/eval_test.cpp
  tests/nnue_test.cpp
)
if(EVAL_TEST_SOURCES)
  add_executable(eval_tests ${EVAL_TEST_SOURCES})
  target_link_libraries(eval_tests PRIVATE engine GTest::gtest_main)
  target_compile_definitions(eval_tests PRIVATE TARN_TEST_DATA="${TARN_TEST_DATA}"
                             TARN_NNUE_DEFAULT="${TARN_NNUE_DEFAULT}")
  gtest_discover_tests(eval_tests DISCOVERY_TIMEOUT 60)
endif()

# The developer tool: the score is the last line; a bad FEN exits with 2.
add_test(NAME eval_tool.start_position
         COMMAND tarn-tool eval "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
set_tests_properties(eval_tool.start_position PROPERTIES PASS_REGULAR_EXPRESSION "\n0\n$")
add_test(NAME eval_tool.score_line
         COMMAND tarn-tool eval "r3k2r/8/8/8/8/8/6n1/R3K2R w KQkq - 0 1")
set_tests_properties(eval_tool.score_line PROPERTIES PASS_REGULAR_EXPRESSION "\n-313\n$")
# (A cross build's tool runs through its emulator, as add_test does by itself.)
set(TOOL_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tarn-tool>)
add_test(NAME eval_tool.bad_fen
         COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${TOOL_COMMAND};eval;8/8/8/8/8/8/8/8 w - - 0 1"
                 -DSTATUS=2 "-DSTDERR=^bad FEN: 8/8/8/8/8/8/8/8 w - - 0 1\n$"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/expect_exit.cmake)

# The network's check: a file that is no network is refused with its name
# and its fault (exit 1); the fixture networks are read, the squared
# activation's named.
add_test(NAME nnue_tool.check_refuses
         COMMAND ${CMAKE_COMMAND}
                 "-DCOMMAND=${TOOL_COMMAND};nnue;check;${TARN_TEST_DATA}/nnue-fixture.tsv"
                 -DSTATUS=1 "-DSTDERR=^nnue: [^\n]*nnue-fixture.tsv: not a Tarn network"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/expect_exit.cmake)
add_test(NAME nnue_tool.check_reads COMMAND tarn-tool nnue check ${TARN_TEST_DATA}/nnue-fixture.nnue)
set_tests_properties(nnue_tool.check_reads PROPERTIES
                     PASS_REGULAR_EXPRESSION "768x256, 2 output buckets, checksum 2df076ddba250b12\n$")
add_test(NAME nnue_tool.check_reads_squared
         COMMAND tarn-tool nnue check ${TARN_TEST_DATA}/nnue-fixture-squared.nnue)
set_tests_properties(nnue_tool.check_reads_squared PROPERTIES PASS_REGULAR_EXPRESSION
                     "768x256, 2 output buckets, squared clipped ReLU, checksum 4c33474e693da2b8\n$")

# The engine's network scores equal to those of a second reading of the file
# in plain Python (tests/nnue_reference.py: no NumPy, no PyTorch), on the
# default network (version 1), on one of random weights with four royal
# buckets that the reference writes (version 2), on the squared activation's
# fixture (version 3, unmirrored) and on one of random weights with the
# squared activation and four royal buckets (version 3, mirrored). Native
# builds only: the script runs the tool itself (a cross-build's reads the
# same files with the same code, and its tool's check of a network runs
# under the emulator above).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME nnue_reference.default_network
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/nnue_reference_test.py
                   default ${CMAKE_CURRENT_SOURCE_DIR}/nets/default.nnue)
  add_test(NAME nnue_reference.royal_buckets
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/nnue_reference_test.py
                   random 4)
  add_test(NAME nnue_reference.squared_fixture
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/nnue_reference_test.py
                   default ${TARN_TEST_DATA}/nnue-fixture-squared.nnue)
  add_test(NAME nnue_reference.squared_royal_buckets
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/nnue_reference_test.py
                   random 4 squared)
  set_tests_properties(nnue_reference.default_network nnue_reference.royal_buckets
                       nnue_reference.squared_fixture nnue_reference.squared_royal_buckets PROPERTIES
    ENVIRONMENT "TARN_TOOL=$<TARGET_FILE:tarn-tool>;PYTHONDONTWRITEBYTECODE=1")
endif()
