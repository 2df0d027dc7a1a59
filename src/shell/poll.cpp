// shell/poll.cpp: what the search does with input that arrives while it
// thinks. Called every 2048 nodes; without input it costs one poll(2).
#include "shell/poll.h"

#include <cstdio>
#include <cstdlib>

#include "search/frontend.h"
#include "search/limits.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/input.h"

int ufoWaiting = 0;

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// The first word of the length characters at text, NUL-terminated; enough of
// it for every keyword compared here.
void wordOf(const char* text, int length, char (&word)[16]) {
    int i = 0;
    while (i < length && isWhite(text[i])) ++i;
    int n = 0;
    for (; i < length && !isWhite(text[i]) && n < 15; ++i) word[n++] = text[i];
    word[n] = 0;
}

// "ponderhit": the pondering search becomes a timed one and goes on.
void ponderHit() {
    limits.infinite = 0;
    std::printf(" had a phit\n");
    double t = timeBudget();
    if (t < 0) t = 200;
    double now = nowMs();
    limits.startTime = now + 500;
    limits.stopTime = limits.startTime + t;
    // Never beyond what the own clock allows.
    double cap = now + allotmentCap();
    if (limits.stopTime > cap) limits.stopTime = cap;
}

// UCI: lines are read and acted on here. "isready" is answered and the
// search goes on; "stop", "ponderhit" and "quit" are handled; any other line
// stops the search and stays in the buffer for the UCI loop.
int pollUci() {
    if (ufoWaiting) {
        stopped = 1;
        return 1;
    }
    int reacted = 0;
    for (;;) {
        int length = 0;
        const char* line = peekLine(length);
        if (!line) {
            int got = fillWaiting();
            line = peekLine(length);
            if (!line) {
                // The GUI has gone and left nothing to do: end as on "quit".
                if (got < 0) quitEngine();
                return reacted;
            }
        }
        char word[16];
        wordOf(line, length, word);
        if (word[0] == 0) {  // empty or blank line: nothing to do
            skipLine();
            continue;
        }
        if (commandMatches(word, "isready", 7)) {
            skipLine();
            std::printf("readyok\n");
            reacted = 1;
            continue;
        }
        if (commandMatches(word, "quit", 4)) {
            std::printf(" had an interrupt  quit");
            quitEngine();
        }
        if (commandMatches(word, "stop", 4)) {
            skipLine();
            stopped = 1;
            std::printf(" had an interrupt stop\n");
            limits.interrupted = 1;
            return 1;
        }
        if (commandMatches(word, "ponderhit", 9)) {
            skipLine();
            ponderHit();
            return 1;
        }
        std::printf(" had a ufo ");
        std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
        std::printf("\n");
        stopped = 1;
        ufoWaiting = 1;
        return 1;
    }
}

}  // namespace

int pollInput() {
    if (uciMode) return pollUci();
    if (!xboardMode) return 0;  // no GUI: tools and tests search undisturbed
    // xboard: any waiting input, its end included, cuts the search short;
    // the xboard loop reads it afterwards.
    if (inputWaiting() == 0) return 0;
    stopped = 1;
    limits.interrupted = 1;
    return 1;
}
