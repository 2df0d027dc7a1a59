// classic/options.h: the classic style's options (its evaluation weights),
// declared beside the code they govern; its row of the style table
// (classic/think.cpp) names them.
#pragma once

#include "search/option.h"

// Ends with endOfOptions.
extern const EngineOption classicOptions[];
