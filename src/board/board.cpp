// board/board.cpp: the main board, zero until the first FEN reading, and
// the consistency check of a board's position.
#include "board/board.h"

#include <cstring>

#include "board/tables.h"

Board mainBoard;

void copyBoard(Board& b, const Board& source, int records) {
    const int top = source.pos.histTop;
    const int kept = records < 0 ? 0 : records < top ? records : top;
    b.pos = source.pos;
    b.pos.histTop = kept;
    std::memcpy(b.history, source.history + (top - kept), sizeof(UndoRecord) * kept);
}

bool positionIsValid(const Board& b) {
    const Position& pos = b.pos;
    int royals[2] = {0, 0};
    for (int s = 0; s < 144; ++s) {
        const BoardCell c = pos.board[s];
        if (rankOf[s] < 0) {
            if (c.colour != colourBorder || c.type != pieceBorder) return false;
            continue;
        }
        if (c.type == pieceEmpty) {
            if (c.colour != colourEmpty || pos.pieceIndex[s] != 0) return false;
            continue;
        }
        if (c.type < whitePawn || c.type > blackRoyal) return false;
        if (c.colour != ((c.type & 1) ? colourWhite : colourBlack)) return false;
        if (c.type == whiteRoyal) ++royals[1];
        if (c.type == blackRoyal) ++royals[0];
        const int i = pos.pieceIndex[s];
        if (i < 1 || i > pos.pieceCount || pos.pieceList[i] != s) return false;
    }
    for (int i = 1; i <= pos.pieceCount; ++i) {
        const int s = pos.pieceList[i];
        if (s != 0 && (s < 0 || s >= 144 || pos.pieceIndex[s] != i)) return false;
    }
    // A royal piece can be gone only after a FEN that let the side to move
    // take it (the side not to move stood in check).
    if (royals[1] && pos.board[pos.kingSquare[1]].type != whiteRoyal) return false;
    if (royals[0] && pos.board[pos.kingSquare[0]].type != blackRoyal) return false;
    return pos.hashkey == computeKey(pos);
}
