# The cluster's scripts end to end, on schedulers and workers on 127.0.0.1:
# a worker killed in the middle of a match, workers that refuse other files,
# TLS and the loopback rule, self-play chunks made on the cluster, and the
# SPSA tuner. Dask is Debian's python3-distributed, for /usr/bin/python3;
# where it is missing each test prints why and is skipped.
if(EXISTS /usr/bin/python3)
  set(CLUSTER_PYTHON /usr/bin/python3)
else()
  set(CLUSTER_PYTHON ${Python3_EXECUTABLE})
endif()
if(CLUSTER_PYTHON)
  foreach(case MatchOnClusterTest.test_a_killed_worker_loses_no_game_and_counts_none_twice
               MatchOnClusterTest.test_the_sprt_decides_and_what_is_left_is_cancelled
               MatchOnClusterTest.test_a_worker_refuses_files_that_differ
               MatchOnClusterTest.test_tls_across_machines_and_plain_tcp_only_on_the_loopback
               TuneOnClusterTest.test_a_tuning_pair_plays_plus_against_minus
               GendataOnClusterTest.test_chunks_are_the_plain_commands_bytes_and_written_once
               UpdateRuleTest
               SpsaOnClusterTest)
    add_test(NAME cluster.${case}
             COMMAND ${CLUSTER_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/cluster_test.py ${case})
    set_tests_properties(cluster.${case} PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77
      LABELS cluster
      ENVIRONMENT "TARN=$<TARGET_FILE:tarn>;TARN_TOOL=$<TARGET_FILE:tarn-tool>;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endif()
