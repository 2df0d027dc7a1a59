// search/style.cpp: the table of styles and the one that is set.
#include "search/style.h"

const Style* const styles[styleCount] = {&classicStyle, &strongStyle};

int searchStyle = styleClassic;

void resetEveryStyle() {
    for (const Style* style : styles) style->reset();
}
