// protocol/uci.cpp: the UCI front end. It keeps no game of its own: every
// search runs on the position last sent.
#include "protocol/uci.h"

#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/usermove.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/config.h"
#include "shell/engine.h"
#include "shell/input.h"
#include "shell/poll.h"

namespace {

char line[maxLineLength + 1];  // the command line, line end included
char word[maxLineLength + 1];  // its first word

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Plays the moves of a "position" line from moves to end, one after the
// other; a move that cannot be played is logged and skipped.
void playMoves(const char* moves, const char* end, const char* wholeLine) {
    // Trailing white space (the line end, a carriage return) ends the list.
    while (end > moves && isWhite(end[-1])) --end;
    const char* p = moves;
    while (p < end && *p == ' ') ++p;
    while (p < end) {
        // Four characters, and a fifth unless a space or the end follows.
        char text[6] = {0, 0, 0, 0, 0, 0};
        int taken = 0;
        while (taken < 4 && p + taken < end) {
            text[taken] = p[taken];
            ++taken;
        }
        if (taken == 4 && p + 4 < end && p[4] != ' ') text[taken++] = p[4];
        int promoted = 0;
        if (parseUserMove(text, promoted) < 0 && logFile) {
            std::fprintf(logFile, "\nnot understood%s", wholeLine);
            std::fflush(logFile);
        }
        p += taken;
        if (promoted && p < end) ++p;  // the separator after the letter
        while (p < end && *p == ' ') ++p;
    }
}

void firstAnswer() {
    std::printf("\n");
    std::printf("id name Tarn_v62 QX\n");
    std::printf("id author Orvek\n");
    std::printf("option name Hash type spin default 16 min 4 max 512\n");
    std::printf("option name OwnBook type check default true\n");
    std::printf("option name UCI_Variant type combo default knightmate var knightmate\n");
    std::printf("option name Style type combo default Classic var Classic var Strong\n");
    std::printf("uciok\n");
}

}  // namespace

void uciPosition(const char* text) {
    const char* fen = std::strstr(text, "fen ");
    const char* moves = std::strstr(text, "moves ");
    const char* end = text + std::strlen(text);
    if (fen) {
        // The FEN ends where the moves begin.
        const char* fenStart = fen + 4;
        const char* fenEnd = (moves && moves > fen) ? moves : end;
        static char fenText[maxLineLength + 1];
        std::size_t n = static_cast<std::size_t>(fenEnd - fenStart);
        std::memcpy(fenText, fenStart, n);
        fenText[n] = 0;
        if (!readFen(fenText)) {
            std::printf(
                "info string illegal position: a FEN needs exactly one royal piece (K, k) "
                "per side and at most 8 pawns per side; position unchanged\n");
            return;
        }
    } else {
        readFen(startFen);
    }
    if (moves) playMoves(moves + 6, (fen && fen > moves) ? fen : end, text);
}

void uciGo(const char* text) {
    resetLimits();
    // Tokens are separated by spaces only, so the last one carries the line
    // end; a keyword with a value takes the next token.
    static char copy[maxLineLength + 1];
    std::strncpy(copy, text, maxLineLength);
    copy[maxLineLength] = 0;
    char* save = nullptr;
    char* token = strtok_r(copy, " ", &save);  // "go"
    int mate = -1;
    auto value = [&save](auto& field) {
        if (char* v = strtok_r(nullptr, " ", &save)) field = readLong(v);
    };
    auto intValue = [&save](int& field) {
        if (char* v = strtok_r(nullptr, " ", &save)) field = readInt(v);
    };
    while (token && (token = strtok_r(nullptr, " ", &save))) {
        auto is = [token](const char* keyword, int n) { return commandMatches(token, keyword, n); };
        if (is("infinite", 8)) {
            limits.infinite = 1;
        } else if (is("binc", 4)) {
            value(limits.binc);
        } else if (is("btime", 5)) {
            value(limits.btime);
        } else if (is("depth", 5)) {
            intValue(limits.depth);
        } else if (is("mate", 4)) {
            intValue(mate);
        } else if (is("movestogo", 9)) {
            value(limits.movestogo);
        } else if (is("movetime", 8)) {
            value(limits.movetime);
        } else if (is("nodes", 5)) {
            value(limits.nodes);
            if (limits.nodes < 0) limits.nodes = 0;
        } else if (is("ponder", 6)) {
            limits.infinite = 1;
        } else if (is("searchmoves", 11)) {
            // The moves after it are met as tokens and ignored.
        } else if (is("winc", 4)) {
            value(limits.winc);
        } else if (is("wtime", 5)) {
            value(limits.wtime);
        }
    }
    // A mate in N needs at most 2N - 1 plies.
    if (mate != -1) {
        int plies = mate > 0 ? (mate > 1000 ? 1999 : 2 * mate - 1) : 1;
        if (limits.depth == -1 || limits.depth > plies) limits.depth = plies;
    }
    calc();
    ufoWaiting = 0;  // a line that stopped the search is the loop's again
}

void uciLoop() {
    uciMode = 1;
    ownBook = 1;
    firstAnswer();
    readFen(startFen);  // a "go" before any "position" searches the start

    for (;;) {
        std::fflush(stdout);
        if (readLine(line, sizeof line) < 0) quitEngine();  // the GUI has gone
        if (firstWord(line, word, sizeof word) == 0) continue;
        auto is = [](const char* keyword, int n) { return commandMatches(word, keyword, n); };
        if (is("isready", 7)) {
            std::printf("readyok\n");
            std::fflush(stdout);
        } else if (is("position", 8)) {
            uciPosition(line);
        } else if (is("setoption", 9)) {
            setOption(line);
        } else if (is("ucinewgame", 10)) {
            readFen(startFen);
            clearHash();
        } else if (is("go", 2)) {
            uciGo(line);
        } else if (is("setboard", 8)) {
            // ignored
        } else if (is("quit", 4)) {
            quitEngine();
        } else if (is("uci", 3)) {
            std::printf("id name Tarn_v62\n");
            std::printf("id author Orvek\n");
            std::printf("uciok\n");
        } else {
            std::printf("\nunknown command %s\n", word);
        }
    }
}
