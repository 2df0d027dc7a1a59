// strong/options.h: the strong style's options (Threads, Use NNUE,
// EvalFile), declared beside the code they govern; its row of the style
// table (strong/think.cpp) names them.
#pragma once

#include "search/option.h"

// Ends with endOfOptions.
extern const EngineOption strongOptions[];
