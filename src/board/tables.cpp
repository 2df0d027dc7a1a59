// board/tables.cpp: the tables built at start-up.
#include "board/tables.h"

#include <cstdlib>

int castleMask[144];
int distance[144][144];

void buildCastleMasks() {
    for (int& m : castleMask) m = 15;
    castleMask[squareOf(0, 0)] = 11;  // a1: white queen side
    castleMask[squareOf(4, 0)] = 3;   // e1: both white rights
    castleMask[squareOf(7, 0)] = 7;   // h1: white king side
    castleMask[squareOf(0, 7)] = 14;  // a8: black queen side
    castleMask[squareOf(4, 7)] = 12;  // e8: both black rights
    castleMask[squareOf(7, 7)] = 13;  // h8: black king side
}

void buildDistanceTable() {
    for (int a = 0; a < 144; ++a)
        for (int b = 0; b < 144; ++b) {
            int dr = std::abs(rankOf[a] - rankOf[b]);
            int df = std::abs(fileOf[a] - fileOf[b]);
            distance[a][b] = dr > df ? dr : df;
        }
}
