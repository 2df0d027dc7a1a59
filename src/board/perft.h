// board/perft.h: leaf counts of the legal move tree.
#pragma once

#include <cstdint>

// Number of legal move sequences of length depth from pos (pos unchanged).
std::uint64_t perft(int depth);
