// tests/fuzz/board_input.h: one fuzz input through FEN reading, move parsing
// and a depth-2 perft; shared by the fuzzer and the corpus regression test.
#pragma once

#include <cstddef>
#include <cstdint>

// Input: a FEN text, a line end, then move texts separated by white space.
// Returns false when an invariant of the position broke.
bool runBoardInput(const std::uint8_t* data, std::size_t size);
