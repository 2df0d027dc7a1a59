// classic/pieces.cpp: material and square terms of the pieces, the royal piece's
// shelter, the whole-board terms and the pawnless draw rule.
#include "board/board.h"
#include "board/tables.h"
#include "classic/eval.h"
#include "classic/evaltables.h"
#include "classic/pawns.h"

using namespace evaltables;

using evalterms::EvalSums;

namespace {

constexpr int commonerValue = materialScale[whiteCommoner];
constexpr int bishopValue = materialScale[whiteBishop];
constexpr int rookValue = materialScale[whiteRook];
constexpr int queenValue = materialScale[whiteQueen];
constexpr int trappedRookPenalty = 70;
constexpr int blockedCentrePenalty = 40;
constexpr int bishopPairBonus = 50;

// Rooks shut in by their own royal piece on the home rank: bit 0 White's
// king side (rook on g1 or h1, royal piece on f1 or g1), bit 1 White's queen
// side (rook on a1 or b1, royal piece on b1 or c1), bits 2 and 3 Black's.
constexpr std::array<int, 144> buildRookTrap(bool royal) {
    std::array<int, 144> t{};
    for (int side = 0; side < 2; ++side) {
        int rank = side == 0 ? 0 : 7, bit = side == 0 ? 1 : 4;
        t[squareOf(royal ? 5 : 6, rank)] |= bit;
        t[squareOf(royal ? 6 : 7, rank)] |= bit;
        t[squareOf(royal ? 1 : 0, rank)] |= 2 * bit;
        t[squareOf(royal ? 2 : 1, rank)] |= 2 * bit;
    }
    return t;
}
constexpr auto trappedRookSquare = buildRookTrap(false);
constexpr auto trappingRoyalSquare = buildRookTrap(true);
static_assert(trappedRookSquare[squareOf(7, 0)] == 1 && trappingRoyalSquare[squareOf(6, 0)] == 1);
static_assert(trappedRookSquare[squareOf(1, 7)] == 8 && trappingRoyalSquare[squareOf(1, 7)] == 8);
static_assert(trappingRoyalSquare[squareOf(6, 7)] == 4 && trappingRoyalSquare[squareOf(2, 0)] == 2);

// Empty cells from s along step up to the first piece or the border.
[[gnu::always_inline]] inline int rayLength(Square s, int step) {
    int n = 0;
    for (const BoardCell* c = mainBoard.pos.board + s + step; c->type == pieceEmpty; c += step) ++n;
    return n;
}

// The four rays of each kind, unrolled so that every step is a constant.
inline int diagonalMobility(Square s) {
    int n = 0;
#pragma GCC unroll 4
    for (int d : diagonalRays) n += rayLength(s, d);
    return n;
}

inline int straightMobility(Square s) {
    int n = 0;
#pragma GCC unroll 4
    for (int d : straightRays) n += rayLength(s, d);
    return n;
}

// The terms below are written once for both colours: White = true scores a
// white piece into White's sums. Own and enemy are the colour of the piece
// being scored; ranks are real ranks.
template <bool White>
constexpr int pawn = White ? whitePawn : blackPawn;
template <bool White>
constexpr int homeRank = White ? 0 : 7;
template <bool White>
constexpr int seventhRank = White ? 6 : 1;
template <bool White>
constexpr int enemyHomeRank = White ? 7 : 0;

template <bool White>
int& mg(EvalSums& sum) {
    return White ? sum.mgWhite : sum.mgBlack;
}
template <bool White>
int& eg(EvalSums& sum) {
    return White ? sum.egWhite : sum.egBlack;
}
template <bool White>
const int* ownPawnsOnFile() {
    return White ? evalState.wPawnsOnFile : evalState.bPawnsOnFile;
}
template <bool White>
const int* enemyPawnsOnFile() {
    return White ? evalState.bPawnsOnFile : evalState.wPawnsOnFile;
}
template <bool White>
Square ownRoyal() {
    return mainBoard.pos.kingSquare[White ? sideWhite : sideBlack];
}
template <bool White>
Square enemyRoyal() {
    return mainBoard.pos.kingSquare[White ? sideBlack : sideWhite];
}

// A rook or queen on the seventh rank: enemy pawns there, or the enemy
// royal piece on its home rank.
template <bool White>
bool onSeventh(Square s) {
    int enemyRanks = White ? evalState.bPawnRanks : evalState.wPawnRanks;
    return rankOf[s] == seventhRank<White> && ((enemyRanks & (1 << seventhRank<White>)) != 0 ||
                                               rankOf[enemyRoyal<White>()] == enemyHomeRank<White>);
}

template <bool White>
inline void scoreCommoner(Square s, EvalSums& sum) {
    int bonus = commonerOutpostOf[White][s];
    int outpost = bonus != 0 ? outpostAdjust(s, bonus) : 0;
    // Mobility is counted on the knight-jump squares.
    const BoardCell* c = mainBoard.pos.board + s;
    int mobility = 0;
    for (int jump : royalJumps) mobility += c[jump].type == pieceEmpty;
    mg<White>(sum) += commonerValue + commonerMgOf[White][s] + outpost + mobility;
    eg<White>(sum) += commonerValue + commonerEgOf[White][s];
}

template <bool White>
inline void scoreBishop(Square s, EvalSums& sum) {
    int count = diagonalMobility(s);
    mg<White>(sum) += bishopValue + bishopMgOf[White][s] + count;
    eg<White>(sum) += bishopValue + bishopEgOf[White][s] + 2 * count;
}

template <bool White>
inline void scoreRook(Square s, EvalSums& sum) {
    mg<White>(sum) += rookValue + rookMgOf[White][s];
    eg<White>(sum) += rookValue + 2 * straightMobility(s);

    // Shut in by its own royal piece on the home rank.
    if ((trappedRookSquare[s] & trappingRoyalSquare[ownRoyal<White>()] & (White ? 3 : 12)) != 0)
        mg<White>(sum) -= trappedRookPenalty;

    // Half-open and open files, and the enemy royal piece's file (every file
    // up to one to the right of it).
    int f = fileOf[s];
    int halfOpen = ownPawnsOnFile<White>()[f + 1] == 0;
    int open = halfOpen & (enemyPawnsOnFile<White>()[f + 1] == 0);
    int d = f - fileOf[enemyRoyal<White>()];
    mg<White>(sum) += halfOpen * (8 + 8 * (d <= 1) + 8 * (d == 0)) + open * 5;
    eg<White>(sum) += halfOpen * 15 + open * 10;

    if (onSeventh<White>(s)) {
        mg<White>(sum) += 10;
        eg<White>(sum) += 20;
    }
}

template <bool White>
inline void scoreQueen(Square s, EvalSums& sum) {
    mg<White>(sum) += queenValue;
    eg<White>(sum) += queenValue + 2 * (diagonalMobility(s) + straightMobility(s));
    if (onSeventh<White>(s)) {
        mg<White>(sum) += 5;
        eg<White>(sum) += 10;
    }
}

template <bool White>
inline void scoreRoyal(Square s, EvalSums& sum) {
    mg<White>(sum) += royalMgOf[White][s];
    eg<White>(sum) += royalEgOf[White][s];

    // Shelter counts only while the enemy keeps a queen and two more pieces.
    const EvalState& e = evalState;
    bool attack =
        White ? (e.bQc > 0 && e.bRc + e.bNc + e.bBc > 1) : (e.wQc > 0 && e.wRc + e.wNc + e.wBc > 1);
    if (!attack) return;
    const int* own = ownPawnsOnFile<White>();
    int kf = fileOf[s], kr = rankOf[s];
    int n;
    if ((mainBoard.pos.castleFlags & (White ? castleWhite : castleBlack)) != 0) {
        // While castling is possible the piece is judged by its file alone.
        n = -25;
        if (own[kf + 1] == 0) n -= 10;
        if (enemyPawnsOnFile<White>()[kf + 1] == 0) n -= 10;
    } else {
        // Per file next to it and its own: distance from the royal piece
        // forward to the least advanced own pawn, 35 when none is in front.
        // A file beyond the board's edge is a sentinel entry without pawns,
        // which counted 35 that do not belong.
        n = kf == 0 || kf == 7 ? 35 : 0;
        for (int i = kf; i <= kf + 2; ++i) {
            int ahead = 0;
            if (own[i] != 0) ahead = White ? e.wPawnRank[i] - kr : kr - e.bPawnRank[i];
            n -= ahead > 0 ? shelterPenalty[ahead] : 35;
        }
    }
    mg<White>(sum) += n * appliedWeight(kingSafetyWeight) / 128;
}

// Terms after the piece loop: development, blocked centre pawns,
// bishop pair, pawn storm against the enemy royal piece.
template <bool White>
inline void scoreBoard(EvalSums& sum) {
    const EvalState& e = evalState;
    const int commoner = White ? whiteCommoner : blackCommoner;
    const int bishop = White ? whiteBishop : blackBishop;
    auto holds = [](int file, int rank, int code) {
        return mainBoard.pos.board[squareOf(file, rank)].type == code;
    };

    int undeveloped = holds(2, homeRank<White>, bishop) + holds(1, homeRank<White>, commoner) +
                      holds(5, homeRank<White>, bishop) + holds(6, homeRank<White>, commoner);
    mg<White>(sum) -= undevelopedPenalty[undeveloped];

    int pawnRank = White ? 1 : 6, stopRank = White ? 2 : 5;
    for (int f = 3; f <= 4; ++f)
        if (holds(f, pawnRank, pawn<White>) && !holds(f, stopRank, pieceEmpty))
            mg<White>(sum) -= blockedCentrePenalty;

    if ((White ? e.wBc : e.bBc) == 2) {
        mg<White>(sum) += bishopPairBonus;
        eg<White>(sum) += bishopPairBonus;
    }

    int ownKf = fileOf[ownRoyal<White>()], enemyKf = fileOf[enemyRoyal<White>()];
    int apart = ownKf - enemyKf;
    if (apart > 2 || apart < -2) {
        const int* rankOnFile = White ? e.wPawnRank : e.bPawnRank;
        const auto& storm = White ? stormWhite : stormBlack;
        const int* own = ownPawnsOnFile<White>();
        int i = enemyKf + 1;  // entry of the enemy royal piece's file
        mg<White>(sum) +=
            storm[rankOnFile[i - 1]] + storm[rankOnFile[i]] + storm[rankOnFile[i + 1]];
        if (own[i] == 0) mg<White>(sum) += 15;
        if (own[i - 1] == 0) mg<White>(sum) += 12;
        if (own[i + 1] == 0) mg<White>(sum) += 12;
    }
}

}  // namespace

int outpostAdjust(Square s, int bonus) {
    const EvalState& e = evalState;
    int f = fileOf[s] + 1, r = rankOf[s];
    if (mainBoard.pos.board[s].colour == colourWhite) {
        // 1. An enemy pawn still above the square on a neighbour file.
        if (r < e.bPawnRank[f - 1] || r < e.bPawnRank[f + 1]) return bonus;
        // 2. and 3. No enemy piece that can come to challenge it.
        if (e.bNc > 0 || e.bBc == 0) return bonus;
        if (e.bBc == 1 && squareColour[e.bBishopSq] != squareColour[s]) return bonus;
    } else {
        if (r > e.wPawnRank[f - 1] || r > e.wPawnRank[f + 1]) return bonus;
        if (e.wNc > 0 || e.wBc == 0) return bonus;
        if (e.wBc == 1 && squareColour[e.wBishopSq] != squareColour[s]) return bonus;
    }
    // 4. Bishops that reach the square.
    return bonus >> 2;
}

void evalPieces() {
    EvalState& e = evalState;
    // 1. Pawnless positions that cannot be won score nothing.
    if (e.wPawns + e.bPawns == 0 && materialCanWin() == 0) {
        e.mgWhite = e.egWhite = e.mgBlack = e.egBlack = 0;
        return;
    }

    // 2. Every piece, in piece-list order; a captured entry (square 0) reads
    // the border code and adds nothing.
    EvalSums sum{};
    for (int i = 1; i <= mainBoard.pos.pieceCount; ++i) {
        Square s = mainBoard.pos.pieceList[i];
        switch (mainBoard.pos.board[s].type) {
            case whitePawn:
                evalterms::scorePawn<true>(s, sum);
                break;
            case blackPawn:
                evalterms::scorePawn<false>(s, sum);
                break;
            case whiteCommoner:
                scoreCommoner<true>(s, sum);
                break;
            case blackCommoner:
                scoreCommoner<false>(s, sum);
                break;
            case whiteBishop:
                scoreBishop<true>(s, sum);
                break;
            case blackBishop:
                scoreBishop<false>(s, sum);
                break;
            case whiteRook:
                scoreRook<true>(s, sum);
                break;
            case blackRook:
                scoreRook<false>(s, sum);
                break;
            case whiteQueen:
                scoreQueen<true>(s, sum);
                break;
            case blackQueen:
                scoreQueen<false>(s, sum);
                break;
            case whiteRoyal:
                scoreRoyal<true>(s, sum);
                break;
            case blackRoyal:
                scoreRoyal<false>(s, sum);
                break;
            default:
                break;
        }
    }

    // 3. Whole-board terms.
    scoreBoard<true>(sum);
    scoreBoard<false>(sum);
    e.mgWhite += sum.mgWhite;
    e.egWhite += sum.egWhite;
    e.mgBlack += sum.mgBlack;
    e.egBlack += sum.egBlack;
}

int materialCanWin() {
    const EvalState& e = evalState;
    int wMinors = e.wNc + e.wBc, bMinors = e.bNc + e.bBc;

    // 1. A queen wins.
    if (e.wQc + e.bQc > 0) return 1;

    // 2. Rooks.
    if (e.wRc + e.bRc > 0) {
        if (e.wRc == 1 && e.bRc == 1) return (wMinors <= 1 && bMinors <= 1) ? 0 : 1;
        if (e.wRc == 1 && e.bRc == 0) {
            if (wMinors > 0) return 1;
            return (bMinors == 1 || bMinors == 2) ? 0 : 1;
        }
        if (e.bRc == 1 && e.wRc == 0) {
            if (bMinors > 0) return 1;
            return (wMinors == 1 || wMinors == 2) ? 0 : 1;
        }
        return 1;
    }

    // 3. Minor pieces only.
    if (e.wNc + e.bNc == 0) {
        int d = e.wBc - e.bBc;
        return (d > -2 && d < 2) ? 0 : 1;
    }
    auto weak = [](int commoners, int bishops) {
        return (bishops == 0 && commoners <= 2) || (bishops == 1 && commoners == 0);
    };
    return (weak(e.wNc, e.wBc) && weak(e.bNc, e.bBc)) ? 0 : 1;
}
