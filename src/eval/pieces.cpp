// pieces.cpp: material and square terms of the pieces, the royal piece's
// shelter, the whole-board terms and the pawnless draw rule.
#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/evaltables.h"

using namespace evaltables;

namespace {

constexpr int commonerValue = 325;
constexpr int bishopValue = 325;
constexpr int rookValue = 500;
constexpr int queenValue = 900;
constexpr int trappedRookPenalty = 70;
constexpr int blockedCentrePenalty = 40;
constexpr int bishopPairBonus = 50;

constexpr int knightJumps[8] = {10, 14, 23, 25, -10, -14, -23, -25};
constexpr int diagonalSteps[4] = {11, 13, -11, -13};
constexpr int straightSteps[4] = {1, -1, 12, -12};

// Empty cells from s along step up to the first piece or the border.
inline int rayLength(Square s, int step) {
    int n = 0;
    for (Square t = s + step; pos.board[t].type == pieceEmpty; t += step) ++n;
    return n;
}

inline int diagonalMobility(Square s) {
    int n = 0;
    for (int step : diagonalSteps) n += rayLength(s, step);
    return n;
}

inline int straightMobility(Square s) {
    int n = 0;
    for (int step : straightSteps) n += rayLength(s, step);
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
int& mg() {
    return White ? evalState.mgWhite : evalState.mgBlack;
}
template <bool White>
int& eg() {
    return White ? evalState.egWhite : evalState.egBlack;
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
    return pos.kingSquare[White ? sideWhite : sideBlack];
}
template <bool White>
Square enemyRoyal() {
    return pos.kingSquare[White ? sideBlack : sideWhite];
}
template <bool White>
Square view(Square s) {
    return White ? s : flipSquare[s];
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
void scoreCommoner(Square s) {
    Square t = view<White>(s);
    int outpost = commonerOutpost[t] != 0 ? outpostAdjust(s, commonerOutpost[t]) : 0;
    // Mobility is counted on the knight-jump squares.
    int mobility = 0;
    for (int jump : knightJumps) mobility += pos.board[s + jump].type == pieceEmpty;
    mg<White>() += commonerValue + commonerMg[t] + outpost + mobility;
    eg<White>() += commonerValue + commonerEg[t];
}

template <bool White>
void scoreBishop(Square s) {
    Square t = view<White>(s);
    int count = diagonalMobility(s);
    mg<White>() += bishopValue + bishopMg[t] + count;
    eg<White>() += bishopValue + bishopEg[t] + 2 * count;
}

template <bool White>
void scoreRook(Square s) {
    Square t = view<White>(s);
    mg<White>() += rookValue + rookMg[t];
    eg<White>() += rookValue + 2 * straightMobility(s);

    // Shut in by its own royal piece on the home rank.
    Square k = ownRoyal<White>();
    auto home = [](int file) { return squareOf(file, homeRank<White>); };
    if (((s == home(6) || s == home(7)) && (k == home(5) || k == home(6))) ||
        ((s == home(0) || s == home(1)) && (k == home(1) || k == home(2))))
        mg<White>() -= trappedRookPenalty;

    // Half-open and open files, and the enemy royal piece's file.
    int f = fileOf[s];
    if (ownPawnsOnFile<White>()[f + 1] == 0) {
        mg<White>() += 8;
        eg<White>() += 15;
        if (enemyPawnsOnFile<White>()[f + 1] == 0) {
            mg<White>() += 5;
            eg<White>() += 10;
        }
        int d = f - fileOf[enemyRoyal<White>()];
        if (d <= 1) mg<White>() += 8;
        if (d == 0) mg<White>() += 8;
    }

    if (onSeventh<White>(s)) {
        mg<White>() += 10;
        eg<White>() += 20;
    }
}

template <bool White>
void scoreQueen(Square s) {
    mg<White>() += queenValue;
    eg<White>() += queenValue + 2 * (diagonalMobility(s) + straightMobility(s));
    if (onSeventh<White>(s)) {
        mg<White>() += 5;
        eg<White>() += 10;
    }
}

template <bool White>
void scoreRoyal(Square s) {
    Square t = view<White>(s);
    mg<White>() += royalMg[t];
    eg<White>() += royalEg[t];

    // Shelter counts only while the enemy keeps a queen and two more pieces.
    const EvalState& e = evalState;
    bool attack =
        White ? (e.bQc > 0 && e.bRc + e.bNc + e.bBc > 1) : (e.wQc > 0 && e.wRc + e.wNc + e.wBc > 1);
    if (!attack) return;
    int kf = fileOf[s], kr = rankOf[s];
    int n = 0;
    for (int f = kf - 1; f <= kf + 1; ++f) {
        if (f < 0 || f > 7) continue;
        // Distance from the royal piece forward to the least advanced
        // own pawn of the file, or 0 when it has none in front.
        int ahead = 0;
        if (ownPawnsOnFile<White>()[f + 1] != 0)
            ahead = White ? e.wPawnRank[f + 1] - kr : kr - e.bPawnRank[f + 1];
        n -= ahead > 0 ? shelterPenalty[ahead] : 35;
    }
    // While castling is possible the piece is judged by its file alone.
    if ((pos.castleFlags & (White ? 12 : 3)) != 0) {
        n = -25;
        if (ownPawnsOnFile<White>()[kf + 1] == 0) n -= 10;
        if (enemyPawnsOnFile<White>()[kf + 1] == 0) n -= 10;
    }
    mg<White>() += n * kingSafetyWeight / 128;
}

// Terms after the piece loop: development, blocked centre pawns,
// bishop pair, pawn storm against the enemy royal piece.
template <bool White>
void scoreBoard() {
    const EvalState& e = evalState;
    const int commoner = White ? whiteCommoner : blackCommoner;
    const int bishop = White ? whiteBishop : blackBishop;
    auto holds = [](int file, int rank, int code) {
        return pos.board[squareOf(file, rank)].type == code;
    };

    int undeveloped = holds(2, homeRank<White>, bishop) + holds(1, homeRank<White>, commoner) +
                      holds(5, homeRank<White>, bishop) + holds(6, homeRank<White>, commoner);
    mg<White>() -= undevelopedPenalty[undeveloped];

    int pawnRank = White ? 1 : 6, stopRank = White ? 2 : 5;
    for (int f = 3; f <= 4; ++f)
        if (holds(f, pawnRank, pawn<White>) && !holds(f, stopRank, pieceEmpty))
            mg<White>() -= blockedCentrePenalty;

    if ((White ? e.wBc : e.bBc) == 2) {
        mg<White>() += bishopPairBonus;
        eg<White>() += bishopPairBonus;
    }

    int ownKf = fileOf[ownRoyal<White>()], enemyKf = fileOf[enemyRoyal<White>()];
    int apart = ownKf - enemyKf;
    if (apart > 2 || apart < -2) {
        const int* rankOnFile = White ? e.wPawnRank : e.bPawnRank;
        const auto& storm = White ? stormWhite : stormBlack;
        const int* own = ownPawnsOnFile<White>();
        int i = enemyKf + 1;  // entry of the enemy royal piece's file
        mg<White>() += storm[rankOnFile[i - 1]] + storm[rankOnFile[i]] + storm[rankOnFile[i + 1]];
        if (own[i] == 0) mg<White>() += 15;
        if (own[i - 1] == 0) mg<White>() += 12;
        if (own[i + 1] == 0) mg<White>() += 12;
    }
}

}  // namespace

int outpostAdjust(Square s, int bonus) {
    const EvalState& e = evalState;
    int f = fileOf[s] + 1, r = rankOf[s];
    if (pos.board[s].colour == colourWhite) {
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

    // 2. Every piece, in piece-list order.
    for (int i = 1; i <= pos.pieceCount; ++i) {
        Square s = pos.pieceList[i];
        if (s == 0) continue;
        switch (pos.board[s].type) {
            case whitePawn:
            case blackPawn:
                evalPawn(s);
                break;
            case whiteCommoner:
                scoreCommoner<true>(s);
                break;
            case blackCommoner:
                scoreCommoner<false>(s);
                break;
            case whiteBishop:
                scoreBishop<true>(s);
                break;
            case blackBishop:
                scoreBishop<false>(s);
                break;
            case whiteRook:
                scoreRook<true>(s);
                break;
            case blackRook:
                scoreRook<false>(s);
                break;
            case whiteQueen:
                scoreQueen<true>(s);
                break;
            case blackQueen:
                scoreQueen<false>(s);
                break;
            case whiteRoyal:
                scoreRoyal<true>(s);
                break;
            case blackRoyal:
                scoreRoyal<false>(s);
                break;
            default:
                break;
        }
    }

    // 3. Whole-board terms.
    scoreBoard<true>();
    scoreBoard<false>();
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
