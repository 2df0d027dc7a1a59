// board/dump.cpp: human-readable dump of the position.
#include "board/dump.h"

#include <cinttypes>
#include <cstdio>

#include "board/board.h"
#include "board/movetext.h"
#include "board/tables.h"

// Prints the main board to standard output: a diagram with rank 8 on top and dots for empty
// squares, then castling rights, en passant square, key, side, counters and material, one item to
// a line. It reads mainBoard.pos and changes nothing.
void printBoard() {
    const Position& pos = mainBoard.pos;
    for (int rank = 7; rank >= 0; --rank) {
        std::printf("\n");
        for (int file = 0; file < 8; ++file) {
            const int code = pos.board[squareOf(file, rank)].type;
            std::printf("%3c", code == pieceEmpty ? '.' : pieceLetters[code]);
        }
    }
    std::printf("\n Castle Flags ");
    for (const Castling& c : castlings)
        if (pos.castleFlags & c.right) std::printf("%c", c.letter);
    std::printf("\n en_pas %s", squareName(pos.en_pas));
    // The 64-bit key is printed as a signed number, so a key with its top bit set shows as
    // negative.
    std::printf("\n hashkey %" PRId64, static_cast<std::int64_t>(keyValue(pos.hashkey)));
    std::printf("\n side = %c", pos.side == sideWhite ? 'w' : 'b');
    std::printf("\n majors = %d", pos.majors);
    std::printf("\n ply = %d", pos.ply);
    std::printf("\n wk = %s", squareName(pos.kingSquare[1]));
    std::printf("\n bk = %s", squareName(pos.kingSquare[0]));
    std::printf("\n white material = %d black material = %d (diff = %d)", pos.material[1],
                pos.material[0], pos.material[1] - pos.material[0]);
    std::printf("\n fifty = %d", pos.fifty);
    std::printf("\n\n");
}
