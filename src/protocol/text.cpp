// protocol/text.cpp: command words and numbers.
#include "protocol/text.h"

namespace {

// Lower case of an ASCII or accented Latin-1 capital (but not the
// multiplication sign 0xD7); every other character as it is.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

}  // namespace

bool commandMatches(const char* word, const char* keyword, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned char a = foldCase(static_cast<unsigned char>(word[i]));
        unsigned char b = foldCase(static_cast<unsigned char>(keyword[i]));
        if (a != b) return false;
        if (a == 0) return true;
    }
    return true;
}

long long readLong(const char* text) {
    constexpr long long cap = 1LL << 62;
    while (isWhite(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        // Saturate before the multiply and the add can leave the range.
        value = value > (cap - digit) / 10 ? cap : value * 10 + digit;
    }
    return negative ? -value : value;
}

int readInt(const char* text) {
    long long v = readLong(text);
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(v);
}

const char* restOf(const char* text, int k) {
    for (int i = 0; i < k; ++i)
        if (text[i] == 0) return text + i;
    return text + k;
}

int firstWord(const char* line, char* word, int size) {
    while (isWhite(*line)) ++line;
    int len = 0;
    for (; *line && !isWhite(*line); ++line)
        if (len < size - 1) word[len++] = *line;
    word[len] = 0;
    return len;
}
