// board/types.h: squares, cells, piece codes and the packed move word.
#pragma once

#include <cstdint>

// A square is an index 0..143 into the 12 x 12 mailbox; the playing area is
// columns 2..9 and rows 2..9, so square = file + 12 * rank + 26. 0 = none.
using Square = int;

// Packed move: bits 0..7 destination, 8..15 origin, 16..25 flags. 0 = none.
using Move = std::uint32_t;

constexpr Move flagQuiet = 0x10000;
constexpr Move flagCastle = 0x20000;
constexpr Move flagPawnStart = 0x40000;
constexpr Move flagEnPassant = 0x80000;
constexpr Move flagCapture = 0x100000;
constexpr Move flagPromotion = 0x200000;
constexpr Move flagPromoQueen = 0x400000;
constexpr Move flagPromoRook = 0x800000;
constexpr Move flagPromoBishop = 0x1000000;
constexpr Move flagPromoCommoner = 0x2000000;

constexpr Square moveTo(Move m) { return static_cast<Square>(m & 0xFF); }
constexpr Square moveFrom(Move m) { return static_cast<Square>((m >> 8) & 0xFF); }
constexpr Move makeMoveWord(Square from, Square to, Move flags) {
    return static_cast<Move>(to) | (static_cast<Move>(from) << 8) | flags;
}
// Ordering and killers compare only the two square bytes.
constexpr bool sameSquares(Move a, Move b) { return (a & 0xFFFF) == (b & 0xFFFF); }

// Piece codes follow ".PpNnBbRrQqKk.": odd white, even black. N/n is the
// commoner (steps like a chess king), K/k the royal piece (jumps like a knight).
enum PieceCode : int {
    pieceBorder = 0,
    whitePawn = 1,
    blackPawn = 2,
    whiteCommoner = 3,
    blackCommoner = 4,
    whiteBishop = 5,
    blackBishop = 6,
    whiteRook = 7,
    blackRook = 8,
    whiteQueen = 9,
    blackQueen = 10,
    whiteRoyal = 11,
    blackRoyal = 12,
    pieceEmpty = 13,
};

// Cell colour codes; the side to move uses 1 = white, 0 = black instead.
constexpr int colourBorder = 0;
constexpr int colourWhite = 1;
constexpr int colourBlack = 2;
constexpr int colourEmpty = 13;

constexpr int sideWhite = 1;
constexpr int sideBlack = 0;

// Code of the piece a promotion makes, white's; black's is one more.
constexpr int promotedCode(Move move) {
    return (move & flagPromoQueen)    ? whiteQueen
           : (move & flagPromoRook)   ? whiteRook
           : (move & flagPromoBishop) ? whiteBishop
                                      : whiteCommoner;
}

struct BoardCell {
    std::int32_t colour;  // 0 border, 1 white, 2 black, 13 empty
    std::int32_t type;    // PieceCode: 0 border, 1..12 piece, 13 empty
};

// A generated move with its ordering score (the move-stack entry).
struct MoveScore {
    Move move;
    std::int32_t score;
};
constexpr MoveScore noMove{0, 0};

// 64-bit position key held as two independent 32-bit words.
struct HashKey {
    std::uint32_t first;   // low half
    std::uint32_t second;  // high half
};
constexpr bool operator==(HashKey a, HashKey b) {
    return a.first == b.first && a.second == b.second;
}
inline void xorKey(HashKey& k, HashKey x) {
    k.first ^= x.first;
    k.second ^= x.second;
}
constexpr std::uint64_t keyValue(HashKey k) {
    return (static_cast<std::uint64_t>(k.second) << 32) | k.first;
}
