// gameend.cpp: result and draw-claim lines for the xboard front end.
#include "eval/gameend.h"

#include <cstdio>

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace {

void printResult(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int insufficientMaterial() { return onlyRoyalPieces(mainBoard.pos) ? 1 : 0; }

int checkGameEnd() {
    // 1. Fifty moves: more than 100 plies without a capture or pawn move.
    if (mainBoard.pos.fifty > 100) printResult("\n1/2-1/2 {fifty move rule}");

    // 2. Third occurrence of the position since the last FEN reading.
    if (mainBoard.pos.histTop > 0) {
        int seen = 0;
        for (int i = 0; i < mainBoard.pos.histTop; ++i)
            if (mainBoard.history[i].hashkey == mainBoard.pos.hashkey) ++seen;
        if (seen >= 2) printResult("\n1/2-1/2 {3-fold repetition}");
    }

    // 3. Any legal move? Generation uses the list of the current ply; the
    // moves made here do not generate, so the list stays intact.
    generateMoves();
    int p = listPly();
    int legal = 0;
    for (int i = firstIndex[p]; i < firstIndex[p + 1] && legal == 0; ++i) {
        if (makeMove(mainBoard, moveStack[i].move) == 0) ++legal;
        unmakeMove(mainBoard);
    }
    if (legal != 0) return 0;

    // 4. Mate or stalemate.
    if (squareAttacked(mainBoard, mainBoard.pos.kingSquare[mainBoard.pos.side],
                       mainBoard.pos.side ^ 1)) {
        printResult(mainBoard.pos.side == sideWhite ? "\n0-1 {black mates}"
                                                    : "\n1-0 {white mates}");
    } else {
        printResult("\n1/2-1/2 {stalemate}");
    }
    return 1;
}

GameState gameState() {
    generateMoves();
    const int p = listPly();
    bool anyLegal = false;
    for (int i = firstIndex[p]; i < firstIndex[p + 1] && !anyLegal; ++i) {
        anyLegal = makeMove(mainBoard, moveStack[i].move) == 0;
        unmakeMove(mainBoard);
    }
    if (!anyLegal)
        return squareAttacked(mainBoard, mainBoard.pos.kingSquare[mainBoard.pos.side],
                              mainBoard.pos.side ^ 1)
                   ? GameState::mate
                   : GameState::stalemate;
    if (mainBoard.pos.fifty >= 100) return GameState::fifty;
    int seen = 0;
    for (int i = 0; i < mainBoard.pos.histTop; ++i)
        seen += mainBoard.history[i].hashkey == mainBoard.pos.hashkey;
    if (seen >= 2) return GameState::repetition;
    if (insufficientMaterial()) return GameState::insufficient;
    return GameState::ongoing;
}
