// shell/engine.cpp: start-up, the banner and the first-command loop, which
// hands the process to one of the two front ends.
#include "shell/engine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "classic/eval.h"
#include "protocol/host.h"
#include "protocol/session.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/tt.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/stdin.h"
#include "strong/threads.h"

void (*quitHook)() = nullptr;

namespace {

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

void quitEngine() {
    // The helpers of a strong search that input ended (already told to stop)
    // leave the table before it goes.
    strongEndThreads();
    freeHash();
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
    if (quitHook) quitHook();
    std::exit(0);
}

void startUp() {
    // 1. Every text reaches the GUI at once, byte for byte, and a GUI that
    // went away does not kill the engine in the middle of a write: the end of
    // its input ends it. A GUI that interrupts its engine with SIGINT (xboard
    // does so before its commands) must not end it either.
    stdioStart();
    std::signal(SIGINT, SIG_IGN);

    // 2-4. Tables, then the transposition table of 16 MB (its size report
    // is the first output).
    numelem = 16;
    init();
    initHash();

    // 5-6. The log and the engine-wide defaults.
    logFile = std::fopen("log.txt", "a");
    passedPawnWeight = defaultPassedPawnWeight;
    kingSafetyWeight = defaultKingSafetyWeight;
    pawnStructureWeight = defaultPawnStructureWeight;
    xboardMode = 0;
    uciMode = 0;

    // 7. Banner.
    printBanner();
}

void firstCommandLoop() {
    // 8. Whole words, compared exactly.
    char word[256];
    for (;;) {
        if (readWord(word, sizeof word) < 0) quitEngine();  // the GUI has gone
        if (std::strcmp(word, "uci") == 0) uciLoop();
        if (std::strcmp(word, "xboard") == 0) xboardLoop();
        if (std::strcmp(word, "quit") == 0) quitEngine();
        std::printf("\nunknown command %s use 'uci' or 'quit'\n", word);
    }
}

void runEngine() {
    startUp();
    firstCommandLoop();
}
