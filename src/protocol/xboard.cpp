// protocol/xboard.cpp: the xboard front end. It owns the game: the colour
// the engine plays, the time control, and the result lines.
#include "protocol/xboard.h"

#include <cmath>
#include <cstdio>

#include "board/dump.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/usermove.h"
#include "eval/eval.h"
#include "eval/gameend.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/tt.h"
#include "shell/config.h"
#include "shell/engine.h"
#include "shell/input.h"

namespace {

constexpr int sideNone = 2;
int computerSide = sideNone;  // colour the engine plays: 1 white, 0 black, 2 none (force)

// The last "level": moves per control (refills movestogo), base time in
// seconds (unused) and increment in ms; 0 before the first "level".
int levelMoves = 0;
double levelBase = 0;
double levelIncrement = 0;

char line[maxLineLength + 1];  // the command line, line end included
char word[maxLineLength + 1];  // its first word

void echo() { std::printf("received %s\n", word); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
    levelBase = base;
    if (!takeNumber(p, increment, true)) return;
    levelIncrement = std::round(increment * 1000);
}

void level() {
    resetLimits();
    echo();
    readLevel(line);
    if (levelMoves != 0) {
        limits.movestogo = levelMoves;
        std::printf("movestogo = %g\n", limits.movestogo);
    }
    if (levelIncrement != 0) limits.winc = limits.binc = levelIncrement;
    limits.depth = -1;
}

void takeBack(int moves) {
    echo();
    printBoard();
    for (int i = 0; i < moves && pos.histTop > 0; ++i) {
        unmakeMove();
        printBoard();
    }
}

// Runs the command of the line read; true when a keyword matched.
bool execute() {
    auto is = [](const char* keyword, int n) { return commandMatches(word, keyword, n); };
    if (is("xboard", 6)) {
        std::printf("received %s", word);
    } else if (is("protover", 6)) {
        echo();
        std::printf("feature usermove=1\n");
        std::printf("feature ping=1\n");
        std::printf("feature setboard=1\n");
        std::printf("feature reuse=1\n");
        std::printf("feature colors=0\n");
        std::printf("feature name=0\n");
        std::printf("feature variants=\"knightmate\"\n");
        std::printf("feature myname=\"Tarn v62 by Orvek\"\n");
        std::printf("feature done=1\n");
    } else if (is("accepted", 6)) {
        echo();
    } else if (is("level", 6)) {
        level();
    } else if (is("new", 3)) {
        echo();
        readFen(startFen);
        clearHash();
        computerSide = sideBlack;
    } else if (is("quit", 4)) {
        echo();
        quitEngine();
    } else if (is("force", 5)) {
        echo();
        computerSide = sideNone;
    } else if (is("go", 2)) {
        echo();
        computerSide = pos.side;
    } else if (is("pr", 2)) {
        echo();
        printBoard();
    } else if (is("sd", 2)) {
        limits.depth = readInt(restOf(line, 3));
        std::printf("depth set to %d\n", limits.depth);
        echo();
    } else if (is("st", 2)) {
        limits.movetime = readInt(restOf(line, 3)) * 1000.0;
        std::printf("movetime %g\n", limits.movetime);
        echo();
        limits.depth = -1;
        std::printf("\n");
    } else if (is("time", 4)) {
        limits.depth = -1;
        limits.xbTime = readInt(restOf(line, 5)) * 10.0;
        echo();
        std::printf("time %s\n", restOf(line, 5));
    } else if (is("otim", 4)) {
        limits.depth = -1;
        limits.xbOtim = readInt(restOf(line, 5)) * 10.0;
        echo();
        std::printf("otim %s\n", restOf(line, 5));
    } else if (is("usermove", 8)) {
        applyUserMove(restOf(line, 9));
        echo();
    } else if (is("ping", 4)) {
        echo();
        std::printf("pong %d\n", readInt(restOf(line, 5)));
    } else if (is("draw", 4)) {
        evaluate();  // for the piece counts materialCanWin reads
        if (materialCanWin() == 0) std::printf("offer draw\n");
    } else if (is("setboard", 8)) {
        // A position that fails the count check leaves the game as it was.
        if (readFen(restOf(line, 9)))
            printBoard();
        else
            std::printf("tellusererror Illegal position\n");
    } else if (is("hint", 4) || is("result", 6) || is("bk", 2)) {
        echo();
    } else if (is("white", 5)) {
        computerSide = sideWhite;
        echo();
    } else if (is("black", 5)) {
        computerSide = sideBlack;
        echo();
    } else if (is("remove", 6)) {
        takeBack(2);
    } else if (is("undo", 4)) {
        takeBack(1);
    } else if (is("hard", 4) || is("easy", 4)) {
        echo();
    } else if (is("post", 4)) {
        limits.post = 1;
        echo();
    } else if (is("nopost", 4)) {
        limits.post = 0;
        echo();
    } else if (is("name", 4) || is("computer", 4) || is("random", 4)) {
        echo();
    } else {
        return false;
    }
    return true;
}

// The engine's turn: its clock goes to its colour, then it searches and
// plays (unless input cut the search short).
void engineMove() {
    if (limits.xbTime != -1) {
        if (computerSide == sideWhite) {
            limits.wtime = limits.xbTime;
            limits.btime = limits.xbOtim;
        } else {
            limits.btime = limits.xbTime;
            limits.wtime = limits.xbOtim;
        }
    }
    calc();
    std::fflush(stdout);
    if (checkGameEnd()) computerSide = sideNone;
    if (limits.movestogo == 0) limits.movestogo = levelMoves;
}

}  // namespace

void xboardLoop() {
    readConfig();
    readFen(startFen);
    clearHash();
    computerSide = sideNone;
    std::printf("\n");
    resetLimits();
    xboardMode = 1;
    ownBook = 1;

    for (;;) {
        // 1-3. Result and draw lines come before every command; after mate
        // or stalemate the engine only records moves.
        std::fflush(stdout);
        if (insufficientMaterial()) std::printf("\n1/2-1/2 (insufficient material)\n");
        if (checkGameEnd()) computerSide = sideNone;
        // 4. The engine on move thinks before it reads on.
        if (computerSide == pos.side) engineMove();
        // 5. The next command; the end of input ends the engine.
        if (readLine(line, sizeof line) < 0) quitEngine();
        if (firstWord(line, word, sizeof word) == 0) continue;
        // 6. Its keyword, or the error answer with the line as read.
        if (!execute()) std::printf("\nerror %s", line);
    }
}
