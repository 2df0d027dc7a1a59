// strong/order.h: move ordering of the strong search (static exchange,
// scores from the histories, picking) and the updates that teach it.
#pragma once

#include <cstdint>

#include "strong/searcher.h"

// Exchange values by piece code.
constexpr int strongSeeValue[14] = {0,   100, 100, 320, 320,   330,   330,
                                    500, 500, 950, 950, 20000, 20000, 0};

// Whether the exchange move starts on its destination gains at least
// threshold for the mover on b (pins not considered). Reads b only.
bool strongSeeGe(const Board& b, Move move, int threshold);

// Whether move, pseudo-legal on b, checks the enemy royal piece (directly
// or by uncovering a line). Castling and en passant are played and taken
// back; b is as it was after.
bool strongGivesCheck(Board& b, Move move);

// Ordering scores, highest first.
constexpr int orderHashMove = 1 << 30;
constexpr int orderGoodNoisy = 1 << 29;  // winning and even captures, queen promotions
constexpr int orderKiller = 1 << 28;     // + 2 first killer, + 1 second, + 0 counter-move
constexpr int orderBadNoisy = -(1 << 28);
constexpr int orderUnderPromotion = -(1 << 29);

// Scores the moves of a node at ply: the hash move, noisy moves by victim,
// attacker and capture history (losing ones late), killers, the
// counter-move, quiets by their histories.
void strongScoreMoves(StrongSearcher& s, int ply, MoveScore* moves, int count,
                      std::uint16_t hashMove);
// Moves the best-scored entry of [i, count) into slot i (the first on ties).
void strongPickMove(MoveScore* moves, int i, int count);

// The quiet history score of move at ply (main plus continuation history).
int strongQuietHistory(StrongSearcher& s, int ply, Move move);

// After a cut-off by best at ply: bonuses for it, penalties for the moves
// tried before it (quiets and captures), killers and counter-move.
void strongUpdateStats(StrongSearcher& s, int ply, Move best, int depth, const Move* quiets,
                       int quietCount, const Move* captures, int captureCount);
