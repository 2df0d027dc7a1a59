// protocol/uci.cpp: the UCI front end, and what it does with input that
// arrives while the engine searches.
#include "protocol/uci.h"

#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/movetext.h"
#include "board/usermove.h"
#include "protocol/host.h"
#include "protocol/options.h"
#include "protocol/session.h"
#include "protocol/text.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"

namespace {

char line[maxLineLength + 1];  // the command line, line end included
char word[maxLineLength + 1];  // its first word

// 1 while a line that stopped the search (" had a ufo ") still waits in the
// input buffer for the loop; the poll then does not report it again.
int ufoWaiting = 0;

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
    printUciOptions();
    std::printf("uciok\n");
}

// The command handlers; each gets the whole command line.
void isready(const char*) {
    std::printf("readyok\n");
    std::fflush(stdout);
}
void newGame(const char*) {
    readFen(startFen);
    clearHash();
}
void ignore(const char*) {}
void quit(const char*) { quitEngine(); }
void uciAgain(const char*) {
    std::printf("id name Tarn_v62\n");
    std::printf("id author Orvek\n");
    std::printf("uciok\n");
}

struct Command {
    const char* keyword;
    int length;  // characters compared by commandMatches
    void (*run)(const char* line);
};
// Tested in this order; the first match runs.
constexpr Command commands[] = {
    {"isready", 7, isready},
    {"position", 8, uciPosition},
    {"setoption", 9, setOption},
    {"ucinewgame", 10, newGame},
    {"go", 2, uciGo},
    {"setboard", 8, ignore},
    {"quit", 4, quit},
    {"uci", 3, uciAgain},
};

// "ponderhit": the pondering search becomes a timed one and goes on.
void ponderHit() {
    limits.infinite = 0;
    std::printf(" had a phit\n");
    setSearchTimes(SearchStart::ponderhit);
}

// The first word of the length characters at text, NUL-terminated; enough of
// it for every keyword compared here.
void wordOf(const char* text, int length, char (&first)[16]) {
    int i = 0;
    while (i < length && isWhite(text[i])) ++i;
    int n = 0;
    for (; i < length && !isWhite(text[i]) && n < 15; ++i) first[n++] = text[i];
    first[n] = 0;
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
    // A clock below 0 (a GUI's report after an overrun) counts as empty.
    auto clock = [&save](double& field) {
        if (char* v = strtok_r(nullptr, " ", &save)) {
            const long long ms = readLong(v);
            field = static_cast<double>(ms < 0 ? 0 : ms);
        }
    };
    bool inSearchMoves = false;
    while (token && (token = strtok_r(nullptr, " ", &save))) {
        // The moves after "searchmoves", as long as they are legal moves.
        if (inSearchMoves) {
            char moveText[8];
            firstWord(token, moveText, sizeof moveText);
            Move move;
            if (checkUserMove(moveText, move) == UserMove::legal) {
                if (limits.searchMoveCount < maxSearchMoves)
                    limits.searchMoves[limits.searchMoveCount++] = move;
                continue;
            }
            inSearchMoves = false;
        }
        auto is = [token](const char* keyword, int n) { return commandMatches(token, keyword, n); };
        if (is("infinite", 8)) {
            limits.infinite = 1;
        } else if (is("binc", 4)) {
            value(limits.binc);
        } else if (is("btime", 5)) {
            clock(limits.btime);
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
            inSearchMoves = true;
        } else if (is("winc", 4)) {
            value(limits.winc);
        } else if (is("wtime", 5)) {
            clock(limits.wtime);
        }
    }
    // A mate in N needs at most 2N - 1 plies.
    if (mate != -1) {
        int plies = mate > 0 ? (mate > 1000 ? 1999 : 2 * mate - 1) : 1;
        if (limits.depth == -1 || limits.depth > plies) limits.depth = plies;
    }
    calc();
    uciAnnounce();
    ufoWaiting = 0;  // a line that stopped the search is the loop's again
}

void uciAnnounce() {
    // The reply the line expects, for a GUI that ponders.
    if (searchState.bestMove.move && searchState.ponderMove) {
        char best[8];
        std::snprintf(best, sizeof best, "%s", moveToText(searchState.bestMove.move));
        std::printf("\nbestmove %s ponder %s\n", best, moveToText(searchState.ponderMove));
    } else
        std::printf("\nbestmove %s\n", moveToText(searchState.bestMove.move));
    limits.interrupted = 0;
    std::fflush(stdout);
}

int uciPoll() {
    if (ufoWaiting) {
        searchState.stop = true;
        return 1;
    }
    int reacted = 0;
    for (;;) {
        int length = 0;
        const char* text = peekLine(length);
        if (!text) {
            const int got = fillWaiting();
            text = peekLine(length);
            if (!text) {
                // The GUI has gone and left nothing to do: end as on "quit".
                if (got < 0) quitEngine();
                return reacted;
            }
        }
        if (length == lineTooLong) {
            // Too long to be a command of a search; the loop refuses it.
            searchState.stop = true;
            ufoWaiting = 1;
            limits.infinite = 0;
            return 1;
        }
        char first[16];
        wordOf(text, length, first);
        if (first[0] == 0) {  // empty or blank line: nothing to do
            skipLine();
            continue;
        }
        if (commandMatches(first, "isready", 7)) {
            skipLine();
            std::printf("readyok\n");
            reacted = 1;
            continue;
        }
        if (commandMatches(first, "quit", 4)) {
            std::printf(" had an interrupt  quit\n");
            quitEngine();
        }
        if (commandMatches(first, "stop", 4)) {
            skipLine();
            searchState.stop = true;
            std::printf(" had an interrupt stop\n");
            limits.interrupted = 1;
            return 1;
        }
        if (commandMatches(first, "ponderhit", 9)) {
            skipLine();
            ponderHit();
            return 1;
        }
        // Anything else ends the search (an endless one too) and waits for
        // the loop.
        std::printf(" had a ufo ");
        std::fwrite(text, 1, static_cast<std::size_t>(length), stdout);
        std::printf("\n");
        searchState.stop = true;
        ufoWaiting = 1;
        limits.infinite = 0;
        return 1;
    }
}

void uciLoop() {
    ufoWaiting = 0;
    uciMode = 1;
    ownBook = 1;
    firstAnswer();
    readFen(startFen);  // a "go" before any "position" searches the start

    answerBeforeSettled = 1;
    for (;;) {
        std::fflush(stdout);
        // The last search's answer is out; its helpers end before a
        // command may change what they read.
        settleSearches();
        const int length = readLine(line, sizeof line);
        if (length == -1) quitEngine();  // the GUI has gone
        if (length == lineTooLong) {
            std::printf("info string refused a command line longer than %d bytes\n", maxLineLength);
            continue;
        }
        if (firstWord(line, word, sizeof word) == 0) continue;
        const Command* command = nullptr;
        for (const Command& c : commands) {
            if (commandMatches(word, c.keyword, c.length)) {
                command = &c;
                break;
            }
        }
        if (command)
            command->run(line);
        else
            std::printf("\nunknown command %s\n", word);
    }
}
