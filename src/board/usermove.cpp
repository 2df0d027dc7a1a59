// board/usermove.cpp: a GUI's move text to the matching legal move.
#include "board/usermove.h"

#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"

namespace {

// A message that ends with text, then a line end unless text brings one.
void say(const char* message, const char* text) {
    const std::size_t n = std::strlen(text);
    std::printf("%s%s%s", message, text, n > 0 && text[n - 1] == '\n' ? "" : "\n");
}

bool isCoordinateMove(const char* t) {
    return t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8' && t[2] >= 'a' && t[2] <= 'h' &&
           t[3] >= '1' && t[3] <= '8';
}

Move squaresOf(const char* t) {
    return makeMoveWord(squareOf(fileFromLetter(t[0]), rankFromDigit(t[1])),
                        squareOf(fileFromLetter(t[2]), rankFromDigit(t[3])), 0);
}

// The promotion piece a letter names; the commoner as m or n.
Move promotionOfLetter(char c) {
    switch (c) {
        case 'q':
            return flagPromoQueen;
        case 'r':
            return flagPromoRook;
        case 'b':
            return flagPromoBishop;
        case 'm':
        case 'n':
            return flagPromoCommoner;
        default:
            return 0;
    }
}

// Checks the text's squares and generates the moves of the position; false,
// with the parse message, for text that is no coordinate move.
bool generateFor(const char* text, Move& squares) {
    if (!isCoordinateMove(text)) {
        say("\nILLEGAL PARSE : ", text);
        return false;
    }
    squares = squaresOf(text);
    generateMoves();
    return true;
}

}  // namespace

int parseUserMove(const char* text, int& promoted) {
    promoted = 0;
    Move squares;
    if (!generateFor(text, squares)) return -1;
    const int p = listPly();
    int found = -1;
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i) {
        const Move m = moveStack[i].move;
        if (!sameSquares(m, squares)) continue;
        if (!(m & flagPromotion)) {
            found = i;
            break;
        }
        const Move piece = promotionOfLetter(text[4]);
        if (piece && (m & piece)) {
            promoted = 1;
            found = i;
            break;
        }
    }
    if (found < 0) return -1;
    trimHistory();
    if (makeMove(moveStack[found].move)) {
        unmakeMove();
        std::printf("\nillegal move!\n");
        promoted = 0;
        return -1;
    }
    return found;
}

void applyUserMove(const char* text) {
    if (!isCoordinateMove(text)) {
        std::printf("\nno pv move\n");
        return;
    }
    char move[6] = {text[0], text[1], text[2], text[3], 0, 0};
    if (text[4] != ' ' && text[4] != 0) move[4] = text[4];
    int promoted;
    if (parseUserMove(move, promoted) < 0) say("\nnot understood", move);
}

int findMove(const char* text) {
    Move squares;
    if (!generateFor(text, squares)) return -1;
    const int p = listPly();
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i)
        if (sameSquares(moveStack[i].move, squares)) return i;
    return -1;
}
