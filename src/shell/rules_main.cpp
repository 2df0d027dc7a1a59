// shell/rules_main.cpp: the rules module of the web page (make web builds it
// as tarn-rules.js): the engine's own board code asked from JavaScript for
// the legal moves, their algebraic names, FEN in and out, and the state of
// the game, while the engine thinks in its worker. Texts returned live in a
// static buffer until the next call.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/tables.h"
#include "eval/gameend.h"

namespace {

// The full-move number of the position set, and whether black moved first;
// with the moves played since, the FEN's move number. The module's alone.
int startFullMove = 1;
int startSide = sideWhite;
std::string answer;

bool inCheck(const Board& b) {
    return squareAttacked(b, b.pos.kingSquare[b.pos.side], b.pos.side ^ 1) != 0;
}

// The legal moves of the main board, in generation order.
int legalMoves(Move* out) {
    MoveScore list[maxMovesPerList];
    const int n = generateMovesTo(mainBoard, list, false);
    int legal = 0;
    for (int i = 0; i < n; ++i) {
        if (makeMove(mainBoard, list[i].move) == 0) out[legal++] = list[i].move;
        unmakeMove(mainBoard);
    }
    return legal;
}

// The letter of a piece in algebraic moves: K the royal knight, M the
// commoner, as XBoard writes this variant.
char sanLetter(int code) {
    switch (code) {
        case whiteCommoner:
        case blackCommoner:
            return 'M';
        case whiteBishop:
        case blackBishop:
            return 'B';
        case whiteRook:
        case blackRook:
            return 'R';
        case whiteQueen:
        case blackQueen:
            return 'Q';
        case whiteRoyal:
        case blackRoyal:
            return 'K';
        default:
            return 0;
    }
}

// The algebraic name of a legal move m among the legal moves.
std::string san(Move m, const Move* legal, int count) {
    const Position& p = mainBoard.pos;
    const Square from = moveFrom(m), to = moveTo(m);
    const int code = p.board[from].type;
    std::string s;
    if (m & flagCastle) {
        s = fileOf[to] == 6 ? "O-O" : "O-O-O";
    } else {
        const char letter = sanLetter(code);
        const bool capture = p.board[to].type != pieceEmpty || (m & flagEnPassant) != 0;
        if (letter) {
            s += letter;
            bool sameFile = false, sameRank = false, other = false;
            for (int i = 0; i < count; ++i) {
                const Move o = legal[i];
                if (o == m || moveTo(o) != to || moveFrom(o) == from) continue;
                if (p.board[moveFrom(o)].type != code) continue;
                other = true;
                sameFile |= fileOf[moveFrom(o)] == fileOf[from];
                sameRank |= rankOf[moveFrom(o)] == rankOf[from];
            }
            if (other && (!sameFile || sameRank)) s += fileLetter(fileOf[from]);
            if (other && sameFile) s += rankDigit(rankOf[from]);
        } else if (capture) {
            s += fileLetter(fileOf[from]);
        }
        if (capture) s += 'x';
        s += squareName(to);
        if (m & flagPromotion) {
            s += '=';
            s += sanLetter(promotedCode(m));
        }
    }
    makeMove(mainBoard, m);
    if (inCheck(mainBoard)) {
        Move replies[maxMovesPerList];
        s += legalMoves(replies) == 0 ? '#' : '+';
    }
    unmakeMove(mainBoard);
    return s;
}

// What is wrong with a FEN's text, or empty when it can be read as a
// Knightmate position (checked before the board reads it).
std::string fenProblem(const char* text) {
    std::string fields[6];
    int count = 0;
    for (const char* c = text; *c;) {
        while (*c == ' ') ++c;
        if (!*c) break;
        if (count == 6) return "too many fields (a FEN has at most six)";
        while (*c && *c != ' ') fields[count] += *c++;
        ++count;
    }
    if (count == 0) return "the text is empty";
    if (count < 2) return "no side to move (the second field, w or b)";
    int file = 0, rank = 0, royals[2] = {0, 0}, pawns[2] = {0, 0};
    for (char ch : fields[0]) {
        if (ch == '/') {
            if (file != 8) return "rank " + std::to_string(8 - rank) + " does not have 8 squares";
            ++rank, file = 0;
            if (rank > 7) return "more than 8 ranks";
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else if (std::strchr("PNBRQKMpnbrqkm", ch)) {
            if ((ch == 'P' || ch == 'p') && (rank == 0 || rank == 7))
                return "a pawn on the first or last rank";
            ++file;
            if (ch == 'K') ++royals[1];
            if (ch == 'k') ++royals[0];
            if (ch == 'P') ++pawns[1];
            if (ch == 'p') ++pawns[0];
        } else {
            return std::string("'") + ch +
                   "' is no piece (pieces: P N B R Q K, the commoner N or M)";
        }
        if (file > 8) return "rank " + std::to_string(8 - rank) + " has more than 8 squares";
    }
    if (rank != 7 || file != 8) return "the board needs 8 ranks of 8 squares";
    if (royals[1] != 1 || royals[0] != 1) return "each side needs exactly one royal knight (K, k)";
    if (pawns[1] > 8 || pawns[0] > 8) return "more than 8 pawns of one side";
    if (fields[1] != "w" && fields[1] != "b") return "the side to move must be w or b";
    if (!fields[2].empty() && fields[2] != "-") {
        for (char ch : fields[2])
            if (!std::strchr("KQkq", ch))
                return std::string("castling '") + ch + "' is not K, Q, k or q";
    }
    if (!fields[3].empty() && fields[3] != "-") {
        const std::string& e = fields[3];
        if (e.size() != 2 || e[0] < 'a' || e[0] > 'h' || (e[1] != '3' && e[1] != '6'))
            return "the en passant square must be - or a square on rank 3 or 6";
    }
    for (int f : {4, 5}) {
        if (fields[f].empty()) continue;
        for (char ch : fields[f])
            if (ch < '0' || ch > '9')
                return f == 4 ? "the half-move clock is not a number"
                              : "the move number is not a number";
        if (fields[f].size() > 6) return "a number is too large";
    }
    return "";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void rulesInit() {
    buildBoardTables();
    readFen(startFen);
}

// Sets the position of fen: "" when done, else what is wrong with it (the
// position in place then stays).
EMSCRIPTEN_KEEPALIVE const char* rulesSetFen(const char* fen) {
    answer = fenProblem(fen);
    if (!answer.empty()) return answer.c_str();
    const Position before = mainBoard.pos;
    if (!readFen(fen)) return (answer = "the position cannot be read").c_str();
    // Castling rights need the royal knight and the rook on their squares.
    for (const Castling& c : castlings) {
        if (!(mainBoard.pos.castleFlags & c.right)) continue;
        const int white = c.letter == 'K' || c.letter == 'Q';
        if (mainBoard.pos.board[c.royalFrom].type != (white ? whiteRoyal : blackRoyal) ||
            mainBoard.pos.board[c.rookFrom].type != (white ? whiteRook : blackRook)) {
            answer =
                std::string("castling ") + c.letter + " without the royal knight and rook at home";
            break;
        }
    }
    if (answer.empty() &&
        squareAttacked(mainBoard, mainBoard.pos.kingSquare[mainBoard.pos.side ^ 1],
                       mainBoard.pos.side))
        answer = "the side not to move is in check";
    if (!answer.empty()) {
        mainBoard.pos = before;
        return answer.c_str();
    }
    startSide = mainBoard.pos.side;
    startFullMove = 1;
    int fields = 0;
    for (const char* c = fen; *c; ++c)
        if (*c != ' ' && (c == fen || c[-1] == ' ') && ++fields == 6) startFullMove = std::atoi(c);
    if (startFullMove < 1) startFullMove = 1;
    return "";
}

EMSCRIPTEN_KEEPALIVE const char* rulesFen() {
    char text[128];
    const int plies = mainBoard.pos.histTop + (startSide == sideBlack ? 1 : 0);
    writeFen(text, sizeof text, startFullMove + plies / 2);
    return (answer = text).c_str();
}

// The legal moves, "e2e4 e4;g1f3 Mf3;..." (coordinates, then the algebraic
// name), ';' between moves.
EMSCRIPTEN_KEEPALIVE const char* rulesMoves() {
    Move legal[maxMovesPerList];
    const int n = legalMoves(legal);
    answer.clear();
    for (int i = 0; i < n; ++i) {
        if (i) answer += ';';
        answer += moveToText(legal[i]);
        answer += ' ';
        answer += san(legal[i], legal, n);
    }
    return answer.c_str();
}

// Plays a legal move given in coordinates; 1 when played.
EMSCRIPTEN_KEEPALIVE int rulesPlay(const char* move) {
    Move legal[maxMovesPerList];
    const int n = legalMoves(legal);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(moveToText(legal[i]), move) != 0) continue;
        makeMove(mainBoard, legal[i]);
        return 1;
    }
    return 0;
}

// Takes back the last move played since the position was set; 1 when done.
EMSCRIPTEN_KEEPALIVE int rulesUndo() {
    if (mainBoard.pos.histTop == 0) return 0;
    unmakeMove(mainBoard);
    return 1;
}

// The state: 0 ongoing, 1 mate, 2 stalemate, 3 fifty moves, 4 repetition,
// 5 too little material; plus 8 when the side to move is in check.
EMSCRIPTEN_KEEPALIVE int rulesState() {
    return static_cast<int>(gameState()) + (inCheck(mainBoard) ? 8 : 0);
}
}
