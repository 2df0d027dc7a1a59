// tests/fuzz/protocol_input.h: one fuzz input as a whole session of the
// engine, from the first word on, read from memory instead of standard
// input; shared by the fuzzer and the corpus regression test.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the engine's start (a 1 MB table; tables above 64 MB refused)
// and its first-command loop on data until the session ends ("quit" or the
// end of the input). Output goes to standard output. Every search ends
// within 2048 nodes of the end of the input, since the poll then sees it.
void runProtocolInput(const std::uint8_t* data, std::size_t size);
