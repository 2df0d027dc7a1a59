# The match runner and its referee, end to end: tarn-tool referee's answers,
# short matches of tarn and of a fake engine that faults on purpose, and the
# runner's Elo and SPRT arithmetic.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(MATCH_TEST ${CMAKE_CURRENT_SOURCE_DIR}/tests/match_test.py)
  add_test(NAME match.selftest
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/match.py --selftest)
  foreach(case RefereeTest MatchTest.test_tarn_against_tarn
               MatchTest.test_faults_lose_and_the_engine_is_restarted
               MatchTest.test_each_pair_has_an_opening_of_its_own
               MatchTest.test_sprt_stops_the_match MatchTest.test_interrupt_ends_with_the_summary)
    add_test(NAME match.${case} COMMAND ${Python3_EXECUTABLE} ${MATCH_TEST} ${case})
    set_tests_properties(match.${case} PROPERTIES TIMEOUT 120
      ENVIRONMENT "TARN=$<TARGET_FILE:tarn>;TARN_TOOL=$<TARGET_FILE:tarn-tool>;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endif()
