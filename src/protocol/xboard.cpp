// protocol/xboard.cpp: the xboard front end. It owns the game: the colour
// the engine plays, the time control, and the result lines.
#include "protocol/xboard.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/dump.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "board/usermove.h"
#include "classic/eval.h"
#include "eval/gameend.h"
#include "protocol/host.h"
#include "protocol/options.h"
#include "protocol/report.h"
#include "protocol/session.h"
#include "protocol/text.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"

namespace {

constexpr int sideNone = 2;
int computerSide = sideNone;  // colour the engine plays: 1 white, 0 black, 2 none (force)
bool analyzing = false;       // "analyze" until "exit": the engine thinks but never plays

// The last "level": moves per control (refills movestogo), base time and
// increment in ms; all 0 before the first "level".
int levelMoves = 0;
double levelBase = 0;
double levelIncrement = 0;
bool levelGiven = false;  // a "level" with at least its base has been read

// The search that input interrupted last, with the position and the limits
// it ran on: searching the same position on the same clock again keeps its
// start and stop times (the time already spent counts).
struct InterruptedSearch {
    bool pending;
    HashKey key;
    int histTop;
    SearchLimits limits;
};
InterruptedSearch interrupted = {false, {0, 0}, 0, unsetLimits};

char line[maxLineLength + 1];  // the command line, line end included
char word[maxLineLength + 1];  // its first word

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a number from p on (white space and a sign first, then digits, and
// with fraction also a decimal fraction); false, with p unchanged, when
// there is none.
bool takeNumber(const char*& p, double& value, bool fraction = false) {
    const char* q = p;
    while (isBlank(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!isDigit(*q)) return false;
    double v = 0;
    for (; isDigit(*q); ++q) v = v * 10 + (*q - '0');
    if (fraction && *q == '.') {
        double scale = 0.1;
        for (++q; isDigit(*q); ++q, scale /= 10) v += (*q - '0') * scale;
    }
    value = negative ? -v : v;
    p = q;
    return true;
}

// "level MOVES BASE INC" as GUIs send it: BASE in minutes or as
// minutes:seconds, INC in seconds with an optional fraction. Reading stops
// at the first number that cannot be read; it and those after it keep their
// values from the last "level".
void readLevel(const char* p) {
    while (isBlank(*p)) ++p;
    while (*p && !isBlank(*p) && *p != '\n') ++p;  // the command word
    double moves, base, increment;
    if (!takeNumber(p, moves)) return;
    levelMoves = static_cast<int>(std::fmax(-1e9, std::fmin(moves, 1e9)));
    if (!takeNumber(p, base)) return;
    base *= 60;
    if (*p == ':' && isDigit(p[1])) {
        double seconds = 0;
        ++p;
        takeNumber(p, seconds);
        base += seconds;
    }
    levelBase = std::fmax(0.0, std::fmin(base * 1000, 1e15));
    levelGiven = true;
    if (!takeNumber(p, increment, true)) return;
    levelIncrement = std::round(increment * 1000);
}

// A clock in centiseconds as the GUI sends it, in ms; a negative clock (an
// overrun) counts as empty.
double clockOf(const char* text) {
    const int cs = readInt(text);
    return cs < 0 ? 0 : cs * 10.0;
}

// "Error (KIND): TEXT" as xboard reads it, TEXT without its line end.
void error(const char* kind, const char* text) {
    int end = static_cast<int>(std::strlen(text));
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    std::printf("Error (%s): %.*s\n", kind, end, text);
}

// The command handlers; each gets the whole command line and its first word.
using Handler = void (*)(const char* line, const char* word);

void echo(const char*, const char* w) { std::printf("received %s\n", w); }

void xboardCommand(const char*, const char* w) { std::printf("received %s\n", w); }

void protover(const char* l, const char* w) {
    echo(l, w);
    std::printf("feature usermove=1\n");
    std::printf("feature ping=1\n");
    std::printf("feature setboard=1\n");
    std::printf("feature reuse=1\n");
    std::printf("feature colors=0\n");
    std::printf("feature name=0\n");
    std::printf("feature variants=\"knightmate\"\n");
    std::printf("feature myname=\"Tarn v62 by Orvek\"\n");
    std::printf("feature analyze=1\n");
    std::printf("feature memory=1\n");
    std::printf("feature smp=1\n");
    std::printf("feature egt=\"tarn\"\n");
    printXboardOptions();
    std::printf("feature done=1\n");
}

void level(const char* l, const char* w) {
    resetLimits();
    echo(l, w);
    readLevel(l);
    if (levelMoves != 0) {
        limits.movestogo = levelMoves;
        std::printf("movestogo = %g\n", limits.movestogo);
    }
    if (levelIncrement != 0) limits.winc = limits.binc = levelIncrement;
    limits.depth = -1;
}

void newGame(const char* l, const char* w) {
    echo(l, w);
    readFen(startFen);
    clearHash();
    computerSide = sideBlack;
}

void quit(const char* l, const char* w) {
    echo(l, w);
    quitEngine();
}

void force(const char* l, const char* w) {
    echo(l, w);
    computerSide = sideNone;
}

void go(const char* l, const char* w) {
    echo(l, w);
    computerSide = mainBoard.pos.side;
}

void print(const char* l, const char* w) {
    echo(l, w);
    printBoard();
}

void searchDepth(const char* l, const char* w) {
    limits.depth = readInt(restOf(l, 3));
    std::printf("depth set to %d\n", limits.depth);
    echo(l, w);
}

void moveTime(const char* l, const char* w) {
    limits.movetime = readInt(restOf(l, 3)) * 1000.0;
    std::printf("movetime %g\n", limits.movetime);
    echo(l, w);
    limits.depth = -1;
    std::printf("\n");
}

void ownClock(const char* l, const char* w) {
    limits.depth = -1;
    limits.xbTime = clockOf(restOf(l, 5));
    echo(l, w);
    std::printf("time %s\n", restOf(l, 5));
}

void otherClock(const char* l, const char* w) {
    limits.depth = -1;
    limits.xbOtim = clockOf(restOf(l, 5));
    echo(l, w);
    std::printf("otim %s\n", restOf(l, 5));
}

// The move is played, or refused in the words xboard reads, so that the GUI
// knows it was not.
void userMove(const char* l, const char* w) {
    // The move text right after the command word, without its line end.
    char text[16];
    const char* rest = restOf(l, 9);
    int n = 0;
    while (n < 15 && rest[n] && rest[n] != '\n' && rest[n] != '\r') {
        text[n] = rest[n];
        ++n;
    }
    text[n] = 0;
    Move move;
    switch (checkUserMove(text, move)) {
        case UserMove::legal:
            trimHistory(mainBoard);
            makeMove(mainBoard, move);
            break;
        case UserMove::notAMove:
        case UserMove::noSuchMove:
            std::printf("Illegal move: %s\n", text);
            break;
        case UserMove::intoCheck:
            std::printf("Illegal move (moving into check): %s\n", text);
            break;
        case UserMove::staysInCheck:
            std::printf("Illegal move (in check): %s\n", text);
            break;
    }
    echo(l, w);
}

void ping(const char* l, const char* w) {
    echo(l, w);
    std::printf("pong %d\n", readInt(restOf(l, 5)));
}

void draw(const char*, const char*) {
    evaluate();  // for the piece counts materialCanWin reads
    if (materialCanWin() == 0) std::printf("offer draw\n");
}

void setboard(const char* l, const char*) {
    // A position that fails the count check leaves the game as it was.
    if (readFen(restOf(l, 9)))
        printBoard();
    else
        std::printf("tellusererror Illegal position\n");
}

void playWhite(const char* l, const char* w) {
    computerSide = sideWhite;
    echo(l, w);
}

void playBlack(const char* l, const char* w) {
    computerSide = sideBlack;
    echo(l, w);
}

void takeBack(const char* l, const char* w, int moves) {
    echo(l, w);
    printBoard();
    for (int i = 0; i < moves && mainBoard.pos.histTop > 0; ++i) {
        unmakeMove(mainBoard);
        printBoard();
    }
}
void removeTwo(const char* l, const char* w) { takeBack(l, w, 2); }
void undo(const char* l, const char* w) { takeBack(l, w, 1); }

void analyze(const char*, const char*) { analyzing = true; }
void exitAnalysis(const char*, const char*) { analyzing = false; }
// "." and "?" outside a search: nothing to report, nothing to play.
void nothing(const char*, const char*) {}

void hint(const char* l, const char* w) {
    echo(l, w);
    if (const Move move = predictedMove()) std::printf("Hint: %s\n", moveToText(move));
}

// "memory N": the table size in MB, as the Hash option sets it.
void memory(const char* l, const char*) {
    const long long megabytes = readLong(restOf(l, 7));
    numelem =
        static_cast<int>(megabytes < 4 ? 4 : (megabytes > 2147483647LL ? 2147483647LL : megabytes));
    initHash();
}

// "cores N": the searcher threads of the strong style.
void cores(const char* l, const char*) { setXboardCores(restOf(l, 6)); }

// "egtpath tarn DIR": the folder of the endgame tables (as the UCI option
// TableFolder sets it); a kind of table other than Tarn's own is refused.
void egtpath(const char* l, const char*) {
    const char* rest = restOf(l, 8);
    char kind[64];
    firstWord(rest, kind, sizeof kind);
    if (std::strcmp(kind, "tarn") != 0) {
        error("unsupported table kind", kind[0] ? kind : "(none)");
        return;
    }
    while (isWhite(*rest)) ++rest;
    setXboardTablePath(rest + 4);
}

void option(const char* l, const char*) {
    if (!setXboardOption(restOf(l, 7))) error("unknown option", restOf(l, 7));
}

// xboard names the variant of every new game; Knightmate is the only one.
void variant(const char* l, const char*) {
    char name[64];
    firstWord(restOf(l, 8), name, sizeof name);
    if (!commandMatches(name, "knightmate", 11)) error("unsupported variant", name);
}

void post(const char* l, const char* w) {
    limits.post = 1;
    echo(l, w);
}

void noPost(const char* l, const char* w) {
    limits.post = 0;
    echo(l, w);
}

struct Command {
    const char* keyword;
    int length;  // characters compared by commandMatches
    Handler run;
};
// Tested in this order (prefixes matter: "protover" before "pr"); the first
// match runs.
constexpr Command commands[] = {
    {"xboard", 6, xboardCommand},
    {"protover", 6, protover},
    {"accepted", 6, echo},
    {"level", 6, level},
    {"new", 3, newGame},
    {"quit", 4, quit},
    {"force", 5, force},
    {"go", 2, go},
    {"pr", 2, print},
    {"sd", 2, searchDepth},
    {"st", 2, moveTime},
    {"time", 4, ownClock},
    {"otim", 4, otherClock},
    {"usermove", 8, userMove},
    {"ping", 4, ping},
    {"draw", 4, draw},
    {"setboard", 8, setboard},
    {"hint", 4, hint},
    {"result", 6, echo},
    {"bk", 2, echo},
    {"white", 5, playWhite},
    {"black", 5, playBlack},
    {"remove", 6, removeTwo},
    {"undo", 4, undo},
    {"hard", 4, echo},
    {"easy", 4, echo},
    {"post", 4, post},
    {"nopost", 4, noPost},
    {"name", 4, echo},
    {"computer", 4, echo},
    {"random", 4, echo},
    // Exact words from here on.
    {"analyze", 8, analyze},
    {"exit", 5, exitAnalysis},
    {".", 2, nothing},
    {"?", 2, nothing},
    {"memory", 7, memory},
    {"cores", 6, cores},
    {"egtpath", 8, egtpath},
    {"option", 7, option},
    {"variant", 8, variant},
};

// Runs the command of the line; false when no keyword matched.
bool execute(const char* l, const char* w) {
    for (const Command& c : commands) {
        if (commandMatches(w, c.keyword, c.length)) {
            c.run(l, w);
            return true;
        }
    }
    return false;
}

// The clocks of the coming search, by colour: the GUI's "time" and "otim",
// or without them the last "level"'s base. An opponent's clock that was
// never sent is taken as equal to the engine's own.
void setClocks() {
    double own = limits.xbTime;
    if (own == -1 && levelGiven) own = levelBase;
    if (own == -1) return;
    double other = limits.xbOtim;
    if (other == -1) other = limits.xbTime == -1 ? levelBase : own;
    limits.wtime = computerSide == sideWhite ? own : other;
    limits.btime = computerSide == sideWhite ? other : own;
}

// The limits that decide a search's times.
bool sameClock(const SearchLimits& a, const SearchLimits& b) {
    return a.depth == b.depth && a.wtime == b.wtime && a.btime == b.btime && a.winc == b.winc &&
           a.binc == b.binc && a.movestogo == b.movestogo && a.movetime == b.movetime;
}

// The engine's turn: its clock goes to its colour, then it searches and
// plays (unless input cut the search short).
void engineMove() {
    setClocks();
    const bool restart = interrupted.pending && interrupted.key == mainBoard.pos.hashkey &&
                         interrupted.histTop == mainBoard.pos.histTop &&
                         sameClock(interrupted.limits, limits);
    const InterruptedSearch before = {true, mainBoard.pos.hashkey, mainBoard.pos.histTop, limits};
    calc(restart ? SearchStart::restart : SearchStart::go);
    if (limits.interrupted)
        interrupted = before;
    else
        interrupted.pending = false;
    xboardAnnounce();
    std::fflush(stdout);
    if (checkGameEnd()) computerSide = sideNone;
    if (limits.movestogo == 0) limits.movestogo = levelMoves;
}

// The analysis of the position: an endless search with its thinking lines
// that ends with the GUI's next command (which the loop then runs) and
// never plays.
void analyse() {
    limits.post = 1;
    limits.infinite = 1;
    limits.analysis = 1;
    calc();
    limits.analysis = 0;
    limits.interrupted = 0;
}

}  // namespace

void xboardAnnounce() {
    if (!limits.interrupted && searchState.bestMove.move != 0) {
        std::printf("\nmove %s\n", moveToText(searchState.bestMove.move));
        if (limits.movestogo != -1) {
            limits.movestogo -= 1;
            std::printf(" movestogo %g\n", limits.movestogo);
        }
    }
    limits.interrupted = 0;
    std::printf("\n");
    std::fflush(stdout);
}

int xboardPoll() {
    // A whole line cuts the search short, and so does the end of the input;
    // the loop reads the line afterwards. "." is answered at once and the
    // search goes on; "?" (Move Now) ends it, and the best move found so far
    // is played.
    if (inputWaiting() == 0) return 0;
    const int got = fillWaiting();
    int length = 0;
    const char* text = peekLine(length);
    if (!text && got >= 0) return 0;  // a line still coming
    if (text && length != lineTooLong) {
        char first[4];
        int n = 0;
        while (n < length && isWhite(text[n])) ++n;
        int w = 0;
        while (n < length && !isWhite(text[n]) && w < 3) first[w++] = text[n++];
        first[w] = 0;
        if (n == length || isWhite(text[n])) {
            if (std::strcmp(first, ".") == 0) {
                skipLine();
                printStatus();
                return 1;
            }
            if (std::strcmp(first, "?") == 0 && !limits.analysis) {
                skipLine();
                searchState.stop = true;
                return 1;
            }
        }
    }
    searchState.stop = true;
    limits.interrupted = 1;
    return 1;
}

void xboardLoop() {
    levelMoves = 0;
    levelBase = levelIncrement = 0;
    levelGiven = false;
    interrupted.pending = false;
    analyzing = false;
    readConfig();
    readFen(startFen);
    clearHash();
    computerSide = sideNone;
    std::printf("\n");
    resetLimits();
    xboardMode = 1;
    ownBook = 1;
    answerBeforeSettled = 1;

    for (;;) {
        std::fflush(stdout);
        if (analyzing) {
            // An analysis is no game: no result lines, no move.
            analyse();
        } else {
            // 1-3. Result and draw lines come before every command; after
            // mate or stalemate the engine only records moves.
            if (insufficientMaterial()) std::printf("\n1/2-1/2 (insufficient material)\n");
            if (checkGameEnd()) computerSide = sideNone;
            // 4. The engine on move thinks before it reads on.
            if (computerSide == mainBoard.pos.side) engineMove();
        }
        // 5. The next command, once the last search's helpers have ended
        // (its move is out); the end of input ends the engine.
        std::fflush(stdout);
        settleSearches();
        const int length = readLine(line, sizeof line);
        if (length == -1) quitEngine();
        if (length == lineTooLong) {
            std::printf("Error (command too long): longer than %d bytes\n", maxLineLength);
            continue;
        }
        if (firstWord(line, word, sizeof word) == 0) continue;
        // 6. Its keyword, or the error answer xboard reads, with the line.
        if (!execute(line, word)) error("unknown command", line);
    }
}
