// board/movetext.cpp: coordinate move text.
#include "board/movetext.h"

#include <cstdio>

#include "board/tables.h"

// Both functions read rank and file from the mailbox tables and write into separate static
// buffers, so one result of each can be held at once.
const char* moveToText(Move move) {
    static char text[8];
    Square from = moveFrom(move), to = moveTo(move);
    // Move 0 has both squares 0, a border cell whose rank is -1.
    if (rankOf[from] < 0 || rankOf[to] < 0) return "0000";  // no move
    text[0] = fileLetter(fileOf[from]);
    text[1] = rankDigit(rankOf[from]);
    text[2] = fileLetter(fileOf[to]);
    text[3] = rankDigit(rankOf[to]);
    text[4] = 0;
    if (move & flagPromotion) {
        text[4] = (move & flagPromoQueen)    ? 'q'
                  : (move & flagPromoRook)   ? 'r'
                  : (move & flagPromoBishop) ? 'b'
                                             : 'm';
        text[5] = 0;
    }
    return text;
}

const char* squareName(Square square) {
    static char text[4];
    text[0] = 0;
    // Testing square first keeps a negative one from indexing the table.
    if (square > 0 && rankOf[square] >= 0) {
        text[0] = fileLetter(fileOf[square]);
        text[1] = rankDigit(rankOf[square]);
        text[2] = 0;
    }
    return text;
}
