// board/position.cpp: the one game position, zero until the first FEN reading.
#include "board/position.h"

#include "board/keys.h"
#include "board/tables.h"

Position pos;

bool positionIsValid() {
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
    return pos.hashkey == computeKey();
}

HashKey computeKey() {
    HashKey k{0, 0};
    for (int s = 0; s < 144; ++s) {
        int code = pos.board[s].type;
        if (code >= whitePawn && code <= blackRoyal) xorKey(k, pieceKeys[code][s]);
    }
    xorKey(k, sideKeys[pos.side]);
    xorKey(k, epKeys[pos.en_pas]);
    xorKey(k, castleKeys[pos.castleFlags]);
    return k;
}
