// tables/convert.cpp: board positions to table positions and back to FEN.
#include "tables/convert.h"

#include "board/tables.h"

namespace {

// Board piece code (white's) of a table kind, and back.
constexpr int codeOfKind[] = {whiteQueen,    whiteRook, whiteBishop,
                              whiteCommoner, whitePawn, whiteRoyal};
// Indexed by table kind, in the same order as codeOfKind, so the two arrays must change together.
constexpr char letterOfKind[] = {'Q', 'R', 'B', 'N', 'P', 'K'};

// Gives -1 for a code that no table kind has, which makes the caller refuse the position.
int kindOfCode(int whiteCode) {
    for (int k = 0; k <= tkRoyal; ++k)
        if (codeOfKind[k] == whiteCode) return k;
    return -1;
}

}  // namespace

// Scans the board once to sort the men by colour, then fills the slots of q in a fixed order, so
// that the same position gives the same slots.
bool tablePosFromPosition(const Position& p, TablePos& q) {
    if (p.castleFlags != 0 || p.en_pas != 0) return false;
    int kinds[2][tableMaxMen], squares[2][tableMaxMen], counts[2] = {0, 0};
    int royal[2] = {-1, -1}, men = 0;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const BoardCell& c = p.board[squareOf(file, rank)];
            if (c.type == pieceEmpty || c.type == pieceBorder) continue;
            const int colour = c.colour == colourWhite ? tableWhite : tableBlack;
            // A black piece's code is one above the white code of the same kind, so one lookup
            // serves both colours.
            const int white = c.type - (colour == tableBlack ? 1 : 0);
            const int kind = kindOfCode(white);
            // men counts the royal pieces too, and the test comes before the writes below, so that
            // the arrays of tableMaxMen cannot overflow.
            if (kind < 0 || ++men > tableMaxMen) return false;
            if (kind == tkRoyal) {
                // Table squares count files first: file 4 on rank 3 is 4 + 8 * 3 = 28.
                royal[colour] = file + 8 * rank;
                continue;
            }
            kinds[colour][counts[colour]] = kind;
            squares[colour][counts[colour]++] = file + 8 * rank;
        }
    if (royal[0] < 0 || royal[1] < 0) return false;
    q = TablePos{};
    q.stm = p.side == sideWhite ? tableWhite : tableBlack;
    // Slots 0 and 1 are the royal pieces, White's first; the other men start at slot 2.
    q.kind[0] = q.kind[1] = tkRoyal;
    q.colour[0] = tableWhite;
    q.colour[1] = tableBlack;
    q.sq[0] = royal[tableWhite];
    q.sq[1] = royal[tableBlack];
    q.men = 2;
    // White's men come before Black's, each side in order of kind, and men of one kind in rising
    // order of square, since the scan met them that way.
    for (int side = tableWhite; side <= tableBlack; ++side)
        for (int k = 0; k < tkRoyal; ++k)
            for (int i = 0; i < counts[side]; ++i)
                if (kinds[side][i] == k) {
                    q.kind[q.men] = k;
                    q.colour[q.men] = side;
                    q.sq[q.men++] = squares[side][i];
                }
    return true;
}

std::string tablePosFen(const TablePos& q) {
    char cells[64];
    // Zero marks an empty square for the loop below.
    for (char& c : cells) c = 0;
    for (int s = 0; s < q.men; ++s) {
        const char l = letterOfKind[q.kind[s]];
        cells[q.sq[s]] = q.colour[s] == tableWhite ? l : static_cast<char>(l - 'A' + 'a');
    }
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = cells[file + 8 * rank];
            if (!c) {
                ++empty;
                continue;
            }
            // The run of empty squares is written before the piece that ends it, and again after
            // the file loop for a run that reaches the edge: a lone piece on file 4 gives 4, its
            // letter, then 3.
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    fen += q.stm == tableWhite ? " w - - 0 1" : " b - - 0 1";
    return fen;
}
