// eval/gameend.h: game-end and draw claims for the xboard front end, and the
// game states that the tools and both styles read.
#pragma once

// 1 when neither side can ever mate on the main board: onlyRoyalPieces
// (board/position.h), the rule the strong search reads too.
int insufficientMaterial();

// How a game stands on the main board, without a word written: no legal move decides
// first (mate, else stalemate); then fifty moves (100 plies without a capture
// or pawn move), the third occurrence of the position since the last FEN, and
// bare royal pieces.
enum class GameState { ongoing, mate, stalemate, fifty, repetition, insufficient };
GameState gameState();
// Prints fifty-move and repetition claims; when the side to move has no legal
// move prints mate or stalemate and returns 1, else returns 0. The board unchanged.
int checkGameEnd();
