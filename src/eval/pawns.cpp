// pawns.cpp: the terms of one pawn: material, square table, structure and
// passed-pawn bonus.
#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/evaltables.h"

using namespace evaltables;

namespace {

constexpr int pawnValue = 90;
constexpr int unstoppableBonus = 800;

// Terms of a pawn of one colour; White's pawns move up (+12).
template <bool White>
void scorePawn(Square s) {
    const EvalState& e = evalState;
    int& mg = White ? evalState.mgWhite : evalState.mgBlack;
    int& eg = White ? evalState.egWhite : evalState.egBlack;
    const int* ownOnFile = White ? e.wPawnsOnFile : e.bPawnsOnFile;
    const int* enemyOnFile = White ? e.bPawnsOnFile : e.wPawnsOnFile;
    const int* ownRank = White ? e.wPawnRank : e.bPawnRank;    // least advanced own pawn
    const int* enemyRank = White ? e.bPawnRank : e.wPawnRank;  // least advanced enemy pawn
    constexpr int own = White ? whitePawn : blackPawn;
    constexpr int up = White ? 12 : -12;
    const int f = fileOf[s] + 1, r = rankOf[s];
    // "behind" and "above" from the pawn's own point of view.
    auto behind = [](int a, int b) { return White ? a < b : a > b; };
    const bool leftHome = White ? r > 1 : r < 6;

    // 1. Material and square.
    mg += pawnValue + pawnMg[White ? s : flipSquare[s]];
    eg += pawnValue;

    // 2. Structure: doubled, backward, isolated, on a half-open file.
    int sm = 0, se = 0;
    if (ownOnFile[f] > 1) {
        sm = -4;
        se = -8;
    }
    if (behind(r, ownRank[f - 1]) && behind(r, ownRank[f + 1])) {
        if (leftHome) {
            sm -= 10;
            se -= 20;
        }
        if (ownOnFile[f - 1] != 0 || ownOnFile[f + 1] != 0) {
            if (enemyOnFile[f] == 0) sm -= 10;
        } else {
            if (leftHome) {
                sm -= 10;
                se -= 20;
            }
            if (enemyOnFile[f] == 0) sm -= 20;
        }
    }

    // 3. Passed: no enemy pawn ahead on its own or a neighbour file (one level
    // with it on a neighbour file does not count).
    if (!behind(r, enemyRank[f - 1]) && behind(enemyRank[f], r) && !behind(r, enemyRank[f + 1])) {
        int pm = White ? passedMgWhite[r] : passedMgBlack[r];
        int pe = White ? passedEgWhite[r] : passedEgBlack[r];
        int mv = pm, ev = pe;
        if (pos.board[s + up].type != pieceEmpty) {
            mv = pm / 2;
            ev = pe / 2;
        }
        // Supported from the side or from behind, on either side.
        if (pos.board[s + 1].type == own || pos.board[s + 1 - up].type == own)
            mv += pm / 4 + pe / 2;
        if (pos.board[s - 1].type == own || pos.board[s - 1 - up].type == own)
            mv += pm / 4 + pe / 2;

        Square ownK = pos.kingSquare[White ? sideWhite : sideBlack];
        Square enemyK = pos.kingSquare[White ? sideBlack : sideWhite];
        int dOwn = distance[ownK][s], dEnemy = distance[enemyK][s];
        mv += kingDistMg[dOwn] / 4 - kingDistMg[dEnemy] / 4;
        ev += kingDistEg[dOwn] / 4 - kingDistEg[dEnemy] / 4;

        // Out of reach of the enemy royal piece when the enemy has only pawns.
        Square queening = squareOf(f - 1, White ? 7 : 0);
        if ((White ? e.bmajors : e.wmajors) == 0 &&
            distance[s][queening] < distance[enemyK][queening])
            ev += unstoppableBonus;

        mg += mv * passedPawnWeight / 128;
        eg += ev * passedPawnWeight / 128;
    }

    // 4. Structure, scaled.
    mg += sm * pawnStructureWeight / 128;
    eg += se * pawnStructureWeight / 128;
}

}  // namespace

void evalPawn(Square s) {
    if (pos.board[s].type == whitePawn)
        scorePawn<true>(s);
    else
        scorePawn<false>(s);
}
