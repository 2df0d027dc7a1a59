// tests/fuzz/fuzz_main.cpp: libFuzzer entry over FEN text, move text and perft.
#include <cstdio>
#include <cstdlib>

#include "board_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The move parser answers on standard output; keep the fuzzer quiet.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!runBoardInput(data, size)) std::abort();
    return 0;
}
