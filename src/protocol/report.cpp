// protocol/report.cpp: the thinking lines of each completed iteration, the
// root move being searched, and what the last line predicts.
#include "protocol/report.h"

#include <cstdio>

#include "board/makemove.h"
#include "board/movetext.h"
#include "protocol/session.h"
#include "search/elo.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/wdl.h"

int showWdl = 0;

namespace {

// The first two moves of the last reported best line and the position it
// starts from.
HashKey lastRoot = {0, 0};
Move lastLine[2] = {0, 0};
// The score of that line, and whether it is a mate.
int lastScore = 0;
bool lastMate = false;

// Milliseconds since the search began (a "ponderhit" moves startTime
// ahead, not this); never below 0.
double elapsedMs() {
    const double t = nowMs() - limits.beganAt;
    return t < 0 ? 0 : t;
}

// Appends text formatted to buf at used, within size; returns the new length.
template <typename... Args>
int append(char* buf, int used, int size, const char* format, Args... args) {
    if (used >= size) return used;
    const int n = std::snprintf(buf + used, static_cast<std::size_t>(size - used), format, args...);
    return n < 0 ? used : (used + n < size ? used + n : size - 1);
}

int appendPv(char* buf, int used, int size, const RootLine& line) {
    for (int i = 0; i < line.length && used < size - 8; ++i)
        used = append(buf, used, size, " %s", moveToText(line.pv[i]));
    return used;
}

// The score as xboard shows it: centipawns, or 100000 + N for a mate in N
// moves (negative when the engine is mated).
int xboardScore(const RootLine& line) {
    if (!line.mate) return line.score;
    return line.mateMoves > 0 ? 100000 + line.mateMoves : -(100000 - line.mateMoves);
}

}  // namespace

void reportIteration(const IterationReport& report) {
    if (report.lineCount > 0 && report.lines[0].length > 0) {
        lastRoot = mainBoard.pos.hashkey;
        lastLine[0] = report.lines[0].pv[0];
        lastLine[1] = report.lines[0].length > 1 ? report.lines[0].pv[1] : 0;
    }
    if (report.lineCount > 0) {
        lastScore = report.lines[0].score;
        lastMate = report.lines[0].mate;
    }
    if (!uciMode && !limits.post) return;
    const double elapsed = elapsedMs();
    for (int k = 0; k < report.lineCount; ++k) {
        const RootLine& line = report.lines[k];
        // One write per line, so that a GUI reads it whole.
        char buf[2048];
        const int size = sizeof buf - 1;
        int used = 0;
        if (uciMode) {
            used =
                append(buf, used, size, "info depth %d seldepth %d", report.depth, report.seldepth);
            if (report.lineCount > 1 || multiPv > 1)
                used = append(buf, used, size, " multipv %d", k + 1);
            if (line.mate)
                used = append(buf, used, size, " score mate %d", line.mateMoves);
            else
                used = append(buf, used, size, " score cp %d", line.score);
            if (showWdl) {
                const Wdl w =
                    line.mate ? wdlOfMate(line.mateMoves)
                              : wdlOfScore(playingStyle().wdl, line.score, mainBoard.pos.majors);
                used = append(buf, used, size, " wdl %d %d %d", w.win, w.draw, w.loss);
            }
            const double ms = elapsed < 1 ? 1 : elapsed;
            const long long nps =
                static_cast<long long>(static_cast<double>(report.nodes) * 1000 / ms);
            // The tables' hits only while tables are in use.
            if (report.tableHits >= 0)
                used = append(buf, used, size,
                              " time %g nodes %lld nps %lld hashfull %d tbhits %lld depth %d pv",
                              elapsed, report.nodes, nps, report.hashfull, report.tableHits,
                              report.depth);
            else
                used =
                    append(buf, used, size, " time %g nodes %lld nps %lld hashfull %d depth %d pv",
                           elapsed, report.nodes, nps, report.hashfull, report.depth);
        } else {
            used = append(buf, used, size, "%d %d %d %lld", report.depth, xboardScore(line),
                          static_cast<int>(elapsed / 10), report.nodes);
        }
        used = appendPv(buf, used, size, line);
        buf[used++] = '\n';
        std::fwrite(buf, 1, static_cast<std::size_t>(used), stdout);
    }
    std::fflush(stdout);
}

void reportRootMove() {
    // GUIs show the move being searched once a search takes a while.
    if (!uciMode || elapsedMs() < 1000) return;
    std::printf("info currmove %s currmovenumber %d\n", moveToText(searchState.status.rootMove),
                searchState.status.rootMoveNumber);
}

Move predictedMove() {
    if (lastLine[0] == 0) return 0;
    if (mainBoard.pos.hashkey == lastRoot) return lastLine[0];
    // After the line's first move: its second.
    if (mainBoard.pos.histTop > 0 &&
        mainBoard.history[mainBoard.pos.histTop - 1].hashkey == lastRoot &&
        mainBoard.history[mainBoard.pos.histTop - 1].move == lastLine[0])
        return lastLine[1];
    return 0;
}

void printStatus() {
    // stat01: centiseconds, nodes, depth, moves left at this depth, moves,
    // the move being searched.
    std::printf("stat01: %d %lld %d %d %d", static_cast<int>(elapsedMs() / 10),
                playingStyle().searchedNodes(), searchState.status.depth,
                searchState.status.rootMoveCount - searchState.status.rootMoveNumber,
                searchState.status.rootMoveCount);
    if (searchState.status.rootMove) std::printf(" %s", moveToText(searchState.status.rootMove));
    std::printf("\n");
    std::fflush(stdout);
}

bool lastBestScore(int& score) {
    score = lastScore;
    return !lastMate;
}
