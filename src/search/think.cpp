// search/think.cpp: the think driver shared by the styles: the book, the
// style that plays, and the move played.
#include "search/think.h"

#include <cstdio>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/book.h"
#include "search/elo.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"

bool isLegal(Move move) {
    const int illegal = makeMove(mainBoard, move);
    unmakeMove(mainBoard);
    return illegal == 0;
}

MoveScore firstLegalMove() {
    generateMoves();
    const int first = firstIndex[listPly()];
    const int last = firstIndex[listPly() + 1];
    for (int i = first; i < last; ++i) {
        // Generation at the next ply (inside makeMove's caller) cannot touch
        // this list, but copy the entry before making the move all the same.
        const MoveScore move = moveStack[i];
        if (isLegal(move.move)) return move;
    }
    return noMove;
}

void think() {
    // 1. The book, unless the search is infinite. Its move must be legal here.
    searchState.ponderMove = 0;
    if (limits.infinite == 0 && ownBook) {
        const int index = bookProbe();
        if (index != -1) {
            const MoveScore move = moveStack[index];
            if (isLegal(move.move)) {
                searchState.bestMove = move;
                return;
            }
        }
    }

    // 2. The search of the style that plays.
    playingStyle().think();
}

void calc(SearchStart start) {
    trimHistory(mainBoard);
    // 1-4. The allotment as the formula has it (printed), then the start and
    // stop times.
    const double budget = setSearchTimes(start);
    std::printf("\nallocated %g\n", budget);

    // 5. Search. An endless search that ended by itself still waits for the
    // GUI to end it.
    think();
    if (limits.infinite && !limits.interrupted) awaitSearchEnd();

    // 6-7. Play the move unless the GUI interrupted (an analysis never plays);
    // the front end announces it.
    limits.infinite = 0;
    if (!limits.interrupted && !limits.analysis && searchState.bestMove.move != 0)
        makeMove(mainBoard, searchState.bestMove.move);
}
