// search/state.cpp: the shared search state and the search settings.
#include "search/state.h"

int multiPv = 1;
int skillLevel = fullSkill;
SearchState searchState = {};
