// board/perft.h: leaf counts of the legal move tree.
#pragma once

#include <cstdint>

#include "board/types.h"

// Callback for the count below each legal root move.
using PerftReport = void (*)(Move move, std::uint64_t leaves);

// Number of legal move sequences of length depth from the main board (left
// as it was);
// report, when given, hears each legal root move with its own count.
std::uint64_t perft(int depth, PerftReport report = nullptr);
