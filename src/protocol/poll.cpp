// protocol/poll.cpp: what the search does with input that arrives while it
// thinks, by the front end that runs. Called every 2048 nodes; without input
// it costs one question to the system.
#include "protocol/host.h"
#include "protocol/session.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/frontend.h"
#include "search/limits.h"

int pollInput() {
    if (uciMode) return uciPoll();
    if (xboardMode) return xboardPoll();
    return 0;  // no GUI: tools and tests search undisturbed
}

void awaitSearchEnd() {
    if (!uciMode && !xboardMode) return;  // nobody to end it
    while (limits.infinite && !limits.interrupted) {
        waitForLine();
        pollInput();
    }
}
