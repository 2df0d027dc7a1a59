// tests/fuzz/protocol_main.cpp: libFuzzer entry over whole sessions of the
// xboard and UCI front ends.
#include <cstdio>

#include "protocol_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine answers on standard output; keep the fuzzer quiet.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runProtocolInput(data, size);
    return 0;
}
