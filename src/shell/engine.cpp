// shell/engine.cpp: start-up, the banner and the first-command loop, which
// hands the process to one of the two front ends.
#include "shell/engine.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "eval/eval.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/tt.h"
#include "shell/input.h"

std::FILE* logFile = nullptr;
int xboardMode = 0;
int uciMode = 0;

namespace {

// Lower case of an ASCII or accented Latin-1 capital (but not the
// multiplication sign 0xD7); every other character as it is.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void printBanner() {
    std::printf("\n");
    std::printf("Tarn by Orvek\n");
    std::printf("------------\n");
    std::printf("Version %s\n", "v62 QX");
    std::printf("%s Build\n", "14-06-08");
    std::printf("Tarn Homepage:\n");
    std::printf("https://example.org/tarn\n");
    std::printf("\n");
    std::printf("Knightmate variant version [Dunmere 14-06-08]\n");
    std::printf("\n");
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
        value = value * 10 + (*text - '0');
        if (value > cap) value = cap;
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

void quitEngine() {
    freeHash();
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
    std::exit(0);
}

void runEngine() {
    // 1. Every text reaches the GUI at once. Input has its own buffer
    // (shell/input), so stdio never holds any of it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // A GUI that interrupts its engine with SIGINT (xboard does so before
    // its commands) must not end it; a GUI that went away must not kill it
    // in the middle of a write either: the end of its input ends it.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    // 2-4. Tables, then the transposition table of 16 MB (its size report
    // is the first output).
    numelem = 16;
    buildCastleMasks();
    buildDistanceTable();
    initHash();

    // 5-6. The log and the engine-wide defaults.
    logFile = std::fopen("log.txt", "a");
    passedPawnWeight = 176;
    kingSafetyWeight = 128;
    pawnStructureWeight = 96;
    xboardMode = 0;
    uciMode = 0;

    // 7. Banner.
    printBanner();

    // 8. First-command loop: whole words, compared exactly.
    char word[256];
    for (;;) {
        if (readWord(word, sizeof word) < 0) quitEngine();  // the GUI has gone
        if (std::strcmp(word, "uci") == 0) uciLoop();
        if (std::strcmp(word, "xboard") == 0) xboardLoop();
        if (std::strcmp(word, "quit") == 0) quitEngine();
        std::printf("\nunknown command %s use 'uci' or 'quit'", word);
    }
}
