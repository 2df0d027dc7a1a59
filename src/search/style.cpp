// search/style.cpp: the style setting.
#include "search/style.h"

int searchStyle = styleClassic;
