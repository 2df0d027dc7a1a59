// board/fen.h: FEN reading.
#pragma once

// Replaces the main board's position by the position of text (board, side,
// castling, en passant, half-move clock). Returns false and leaves the board
// untouched when the text fails the count check (one royal piece per side, at
// most 8 pawns per side). Also empties its history and resets ply. Letters
// M/m are read as N/n.
bool readFen(const char* text);
// The FEN of the main board in Tarn's letters (N/n the commoner, K/k the royal piece)
// with fullMove as its move number, NUL-terminated in text (at most size - 1
// characters; 100 always suffice). Returns its length.
int writeFen(char* text, int size, int fullMove);

constexpr const char* startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
