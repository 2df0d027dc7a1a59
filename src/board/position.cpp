// board/position.cpp: a position's key from scratch.
#include "board/position.h"

#include "board/keys.h"

// XORs piece, side, en passant and castling keys into a zero key, so the scan order is irrelevant.
HashKey computeKey(const Position& pos) {
    HashKey k{0, 0};
    for (int s = 0; s < 144; ++s) {
        int code = pos.board[s].type;
        // Border (0) and empty (13) cells add nothing.
        if (code >= whitePawn && code <= blackRoyal) xorKey(k, pieceKeys[code][s]);
    }
    xorKey(k, sideKeys[pos.side]);
    xorKey(k, epKeys[pos.en_pas]);
    xorKey(k, castleKeys[pos.castleFlags]);
    return k;
}
