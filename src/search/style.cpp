// search/style.cpp: the table of styles and the one that is set.
#include "search/style.h"

const Style* const styles[styleCount] = {&classicStyle, &strongStyle};

int searchStyle = styleClassic;

int answerBeforeSettled = 0;

void settleSearches() {
    for (const Style* style : styles)
        if (style->settle) style->settle();
}

void resetEveryStyle() {
    for (const Style* style : styles) style->reset();
}
