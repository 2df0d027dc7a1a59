# Test support: runs the engine binary as a child process.
add_library(test_support STATIC tests/support/engine_process.cpp tests/support/search_lines.cpp)
target_include_directories(test_support PUBLIC tests/support)
target_compile_features(test_support PUBLIC cxx_std_20)
target_compile_definitions(test_support PRIVATE TARN_BINARY="$<TARGET_FILE:tarn>")
add_dependencies(test_support tarn)
