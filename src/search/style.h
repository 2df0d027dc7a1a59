// search/style.h: which style of play the engine searches with.
#pragma once

constexpr int styleClassic = 0;  // the alpha-beta of search.cpp with the evaluation of eval.cpp
constexpr int styleStrong = 1;   // strongsearch.cpp with strongeval.cpp

// The engine-wide setting of the UCI option Style; written by setOption.
extern int searchStyle;
