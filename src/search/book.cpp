// book.cpp: opening-book lookup over the in-memory list.
#include "search/book.h"

#include <cstdio>

#include "board/movegen.h"
#include "board/usermove.h"

std::vector<BookEntry> book;
int ownBook = 0;

int bookProbe() {
    // 1. The moves of the position, as the list of the current ply.
    generateMoves();
    // 2-3. The most frequent playable book move of this key; the first wins ties.
    int bestFrequency = 0;
    int result = -1;
    for (const BookEntry& entry : book) {
        if (entry.keyFirst != mainBoard.pos.hashkey.first ||
            entry.keySecond != mainBoard.pos.hashkey.second) {
            continue;
        }
        char text[8];
        for (int i = 0; i < 7; ++i) text[i] = entry.move[i];
        text[7] = '\0';
        int index = findMove(text);
        if (index != -1 && entry.frequency > bestFrequency) {
            bestFrequency = entry.frequency;
            result = index;
        }
    }
    // 4-5.
    if (result == -1) return -1;
    std::printf("\n book hit, freq %d\n", bestFrequency);
    return result;
}
