// report.cpp: thinking lines and the move announcement of a search.
#include <cstdio>
#include <cstring>

#include "board/movetext.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "shell/engine.h"

namespace {

// The move's text; "0000" for no move (no legal move at the root).
const char* textOf(Move move) { return move == 0 ? "0000" : moveToText(move); }

long long reportedNodes() {
    return static_cast<long long>(static_cast<unsigned>(nodes)) +
           static_cast<long long>(static_cast<unsigned>(qnodes));
}

// Appends the root line to buf (at offset used); returns the new length.
int appendPv(char* buf, int used, int size) {
    for (int i = 0; i < pvLength[0] && used < size - 8; ++i) {
        used += std::snprintf(buf + used, size - used, " %s", textOf(pv[0][i].move));
    }
    return used;
}

}  // namespace

void reportIteration(int score) {
    // One write per line, so that a GUI reads it whole.
    char buf[1024];
    const double elapsed = nowMs() - limits.startTime;
    int used;
    if (uciMode) {
        used = std::snprintf(buf, sizeof buf,
                             "info depth %d score cp %d time %g nodes %lld depth %d pv", iterDepth,
                             score, elapsed, reportedNodes(), iterDepth);
    } else if (limits.post) {
        used = std::snprintf(buf, sizeof buf, "%d %d %d %lld", iterDepth, score,
                             static_cast<int>(elapsed / 10), reportedNodes());
    } else {
        return;
    }
    used = appendPv(buf, used, sizeof buf);
    buf[used++] = '\n';
    std::fwrite(buf, 1, used, stdout);
    std::fflush(stdout);
}

void reportMove() {
    if (uciMode) {
        std::printf("\nbestmove %s", textOf(bestMove.move));
    } else if (!limits.interrupted && bestMove.move != 0) {
        std::printf("\nmove %s\n", textOf(bestMove.move));
        if (limits.movestogo != -1) {
            limits.movestogo -= 1;
            std::printf(" movestogo %g\n", limits.movestogo);
        }
    }
    limits.interrupted = 0;
    std::printf("\n");
    std::fflush(stdout);
}
