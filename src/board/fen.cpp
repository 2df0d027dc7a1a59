// board/fen.cpp: FEN reading.
#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/keys.h"
#include "board/movegen.h"
#include "board/tables.h"

namespace {

const char* skipSpaces(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// Piece code of a FEN letter, 0 for anything else. M/m is the commoner as
// today's GUIs write it.
int codeOfLetter(char c) {
    switch (c) {
        case 'P':
            return whitePawn;
        case 'p':
            return blackPawn;
        case 'N':
        case 'M':
            return whiteCommoner;
        case 'n':
        case 'm':
            return blackCommoner;
        case 'B':
            return whiteBishop;
        case 'b':
            return blackBishop;
        case 'R':
            return whiteRook;
        case 'r':
            return blackRook;
        case 'Q':
            return whiteQueen;
        case 'q':
            return blackQueen;
        case 'K':
            return whiteRoyal;
        case 'k':
            return blackRoyal;
        default:
            return 0;
    }
}

// An en-passant square is kept only where a double step of the side not to
// move can have put it: the sixth rank with white to move, the third with
// black to move, with that side's pawn right past it and the square empty.
bool enPassantPlausible(const Position& p, Square sq) {
    if (rankOf[sq] == 5 && p.side == sideWhite)
        return p.board[sq - 12].type == blackPawn && p.board[sq].type == pieceEmpty;
    if (rankOf[sq] == 2 && p.side == sideBlack)
        return p.board[sq + 12].type == whitePawn && p.board[sq].type == pieceEmpty;
    return false;
}

}  // namespace

bool readFen(const char* text) {
    // Read into a scratch copy: a rejected text leaves the main board as it was, and a
    // missing side field keeps the side to move.
    static Position next;
    next = mainBoard.pos;
    Position& p = next;

    // 1. Clear the board.
    for (int s = 0; s < 144; ++s)
        p.board[s] = (rankOf[s] < 0 || fileOf[s] < 0) ? BoardCell{colourBorder, pieceBorder}
                                                      : BoardCell{colourEmpty, pieceEmpty};
    p.material[0] = p.material[1] = 0;

    // 2. Board field, squares counted straight through from a8.
    int whiteRoyals = 0, blackRoyals = 0, whitePawns = 0, blackPawns = 0;
    const char* c = text;
    int n = 0;
    while (n < 64 && *c) {
        char ch = *c++;
        if (ch >= '1' && ch <= '8') {
            n += ch - '0';
            continue;
        }
        int code = codeOfLetter(ch);
        if (code == 0) continue;
        Square sq = fenSquare[n++];
        int colour = (code & 1) ? colourWhite : colourBlack;
        p.board[sq] = BoardCell{colour, code};
        p.material[colour == colourWhite ? 1 : 0] += materialScale[code];
        if (code == whiteRoyal) ++whiteRoyals, p.kingSquare[1] = sq;
        if (code == blackRoyal) ++blackRoyals, p.kingSquare[0] = sq;
        if (code == whitePawn) ++whitePawns;
        if (code == blackPawn) ++blackPawns;
    }

    // 3. Count check.
    if (whiteRoyals != 1 || blackRoyals != 1 || whitePawns > 8 || blackPawns > 8) return false;

    // 4. Side to move.
    c = skipSpaces(c);
    if (*c == 'w') p.side = sideWhite;
    if (*c == 'b') p.side = sideBlack;
    if (*c) ++c;

    // 5. Castling rights.
    c = skipSpaces(c);
    p.castleFlags = 0;
    while (*c && *c != ' ' && *c != '-') {
        for (const Castling& castling : castlings)
            if (*c == castling.letter) p.castleFlags |= castling.right;
        ++c;
    }
    if (*c) ++c;

    // 6. En passant.
    c = skipSpaces(c);
    p.en_pas = 0;
    if (*c == '-') {
        ++c;
    } else if (*c) {
        Square sq = squareOf(fileFromLetter(c[0]), rankFromDigit(c[1]));
        bool wellFormed = c[0] >= 'a' && c[0] <= 'h' && c[1] >= '1' && c[1] <= '8';
        if (wellFormed && enPassantPlausible(p, sq)) p.en_pas = sq;
        c += c[1] ? 2 : 1;
    }

    // 7. Half-move clock, in plies; missing or negative gives 0.
    c = skipSpaces(c);
    int clock = 0;
    while (*c >= '0' && *c <= '9') {
        if (clock < 100000000) clock = clock * 10 + (*c - '0');
        ++c;
    }
    p.fifty = clock;

    // 8. Piece list in square order, a1 side first.
    for (int& i : p.pieceIndex) i = 0;
    for (int& s : p.pieceList) s = 0;
    p.pieceCount = 0;
    p.majors = 0;
    for (int s = 0; s < 144; ++s) {
        int code = p.board[s].type;
        if (code < whitePawn || code > blackRoyal) continue;
        ++p.pieceCount;
        p.pieceList[p.pieceCount] = s;
        p.pieceIndex[s] = p.pieceCount;
        if (code != whitePawn && code != blackPawn) ++p.majors;
    }

    // 9.-10. Key from scratch; empty history and move stack.
    p.ply = 0;
    p.histTop = 0;
    p.hashkey = computeKey(p);
    mainBoard.pos = p;
    firstIndex[0] = 0;
    return true;
}

int writeFen(char* text, int size, int fullMove) {
    const Position& pos = mainBoard.pos;
    char fen[128];
    int n = 0;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int col = 0; col < 8; ++col) {
            const int code = pos.board[fenSquare[row * 8 + col]].type;
            if (code == pieceEmpty) {
                ++empty;
                continue;
            }
            if (empty) fen[n++] = static_cast<char>('0' + empty);
            empty = 0;
            fen[n++] = pieceLetters[code];
        }
        if (empty) fen[n++] = static_cast<char>('0' + empty);
        if (row < 7) fen[n++] = '/';
    }
    fen[n++] = ' ';
    fen[n++] = pos.side == sideWhite ? 'w' : 'b';
    fen[n++] = ' ';
    const int rightsAt = n;
    for (const Castling& c : castlings)
        if (pos.castleFlags & c.right) fen[n++] = c.letter;
    if (n == rightsAt) fen[n++] = '-';
    fen[n++] = ' ';
    if (pos.en_pas) {
        fen[n++] = fileLetter(fileOf[pos.en_pas]);
        fen[n++] = rankDigit(rankOf[pos.en_pas]);
    } else {
        fen[n++] = '-';
    }
    n += std::snprintf(fen + n, sizeof fen - static_cast<std::size_t>(n), " %d %d", pos.fifty,
                       fullMove);
    if (size <= 0) return 0;
    const int length = n < size - 1 ? n : size - 1;
    std::memcpy(text, fen, static_cast<std::size_t>(length));
    text[length] = 0;
    return length;
}
