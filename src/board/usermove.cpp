// board/usermove.cpp: a GUI's move text to the matching legal move.
#include "board/usermove.h"

#include <cstdio>
#include <cstring>

#include "board/attack.h"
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

namespace {

// The list index of the generated move text names (squares, and the
// promotion letter for a promotion), or -1; promoted = 1 for a promotion.
int matchGenerated(const char* text, Move squares, int& promoted) {
    promoted = 0;
    const int p = listPly();
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i) {
        const Move m = moveStack[i].move;
        if (!sameSquares(m, squares)) continue;
        if (!(m & flagPromotion)) return i;
        const Move piece = promotionOfLetter(text[4]);
        if (piece && (m & piece)) {
            promoted = 1;
            return i;
        }
    }
    return -1;
}

}  // namespace

int parseUserMove(const char* text, int& promoted) {
    promoted = 0;
    Move squares;
    if (!generateFor(text, squares)) return -1;
    const int found = matchGenerated(text, squares, promoted);
    if (found < 0) return -1;
    trimHistory(mainBoard);
    if (makeMove(mainBoard, moveStack[found].move)) {
        unmakeMove(mainBoard);
        std::printf("\nillegal move!\n");
        promoted = 0;
        return -1;
    }
    return found;
}

UserMove checkUserMove(const char* text, Move& move) {
    move = 0;
    if (!isCoordinateMove(text)) return UserMove::notAMove;
    generateMoves();
    int promoted;
    const int found = matchGenerated(text, squaresOf(text), promoted);
    if (found < 0) return UserMove::noSuchMove;
    const Move m = moveStack[found].move;
    const int side = mainBoard.pos.side;
    const bool wasInCheck = squareAttacked(mainBoard, mainBoard.pos.kingSquare[side], side ^ 1);
    const int attacked = makeMove(mainBoard, m);
    unmakeMove(mainBoard);
    if (attacked) return wasInCheck ? UserMove::staysInCheck : UserMove::intoCheck;
    move = m;
    return UserMove::legal;
}

int findMove(const char* text) {
    Move squares;
    if (!generateFor(text, squares)) return -1;
    const int p = listPly();
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i)
        if (sameSquares(moveStack[i].move, squares)) return i;
    return -1;
}
