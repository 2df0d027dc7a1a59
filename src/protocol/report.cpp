// protocol/report.cpp: the thinking line of each completed iteration.
#include <cstdio>

#include "board/movetext.h"
#include "protocol/session.h"
#include "search/frontend.h"
#include "search/limits.h"

namespace {

// Appends the root line to buf (at offset used); returns the new length.
int appendPv(char* buf, int used, int size) {
    for (int i = 0; i < pvLength[0] && used < size - 8; ++i)
        used += std::snprintf(buf + used, size - used, " %s", moveToText(pv[0][i].move));
    return used;
}

}  // namespace

void reportIteration(int score) {
    // One write per line, so that a GUI reads it whole. The time counts from
    // the start of the search (a "ponderhit" moves startTime ahead, not this).
    char buf[1024];
    double elapsed = nowMs() - limits.beganAt;
    if (elapsed < 0) elapsed = 0;
    int used;
    if (uciMode) {
        used = std::snprintf(buf, sizeof buf,
                             "info depth %d score cp %d time %g nodes %lld depth %d pv", iterDepth,
                             score, elapsed, searchedNodes(), iterDepth);
    } else if (limits.post) {
        used = std::snprintf(buf, sizeof buf, "%d %d %d %lld", iterDepth, score,
                             static_cast<int>(elapsed / 10), searchedNodes());
    } else {
        return;
    }
    used = appendPv(buf, used, sizeof buf);
    buf[used++] = '\n';
    std::fwrite(buf, 1, used, stdout);
    std::fflush(stdout);
}
