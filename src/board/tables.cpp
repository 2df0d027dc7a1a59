// board/tables.cpp: the tables built at start-up.
#include "board/tables.h"

#include <cstdlib>

int castleMask[144];
int distance[144][144];

void buildCastleMasks() {
    // A move from or to the royal piece's or a rook's home square ends the
    // castlings that need it there.
    for (int& m : castleMask) m = 15;
    for (const Castling& c : castlings) {
        castleMask[c.royalFrom] &= ~c.right;
        castleMask[c.rookFrom] &= ~c.right;
    }
}

void buildDistanceTable() {
    for (int a = 0; a < 144; ++a)
        for (int b = 0; b < 144; ++b) {
            int dr = std::abs(rankOf[a] - rankOf[b]);
            int df = std::abs(fileOf[a] - fileOf[b]);
            distance[a][b] = dr > df ? dr : df;
        }
}

void buildBoardTables() {
    buildCastleMasks();
    buildDistanceTable();
}
