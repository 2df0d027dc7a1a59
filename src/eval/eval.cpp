// eval.cpp: the evaluation's state, the piece scan and the driver that
// blends the opening and endgame sums by game phase.
#include "eval/eval.h"

#include "board/position.h"
#include "board/tables.h"

int kingSafetyWeight = 128;
int passedPawnWeight = 176;
int pawnStructureWeight = 96;

EvalState evalState;

void scanPieces() {
    EvalState& e = evalState;
    // 1. Reset: no pieces, no pawns on any file, all sums 0.
    e = EvalState{};
    for (int i = 0; i < 10; ++i) e.wPawnRank[i] = 7;

    // 2. Count the pieces of the list; captured entries hold 0. Pawns also
    // fill the per-file facts; the last bishop of each colour is kept.
    int count[16] = {};
    for (int i = 1; i <= pos.pieceCount; ++i) {
        Square s = pos.pieceList[i];
        if (s == 0) continue;
        int code = pos.board[s].type;
        ++count[code];
        int f = fileOf[s] + 1, r = rankOf[s];
        if (code == whitePawn) {
            e.wPawnsOnFile[f]++;
            if (r < e.wPawnRank[f]) e.wPawnRank[f] = r;
            e.wPawnRanks |= 1 << r;
        } else if (code == blackPawn) {
            e.bPawnsOnFile[f]++;
            if (r > e.bPawnRank[f]) e.bPawnRank[f] = r;
            e.bPawnRanks |= 1 << r;
        } else if (code == whiteBishop) {
            e.wBishopSq = s;
        } else if (code == blackBishop) {
            e.bBishopSq = s;
        }
    }
    e.wPawns = count[whitePawn];
    e.bPawns = count[blackPawn];
    e.wNc = count[whiteCommoner];
    e.bNc = count[blackCommoner];
    e.wBc = count[whiteBishop];
    e.bBc = count[blackBishop];
    e.wRc = count[whiteRook];
    e.bRc = count[blackRook];
    e.wQc = count[whiteQueen];
    e.bQc = count[blackQueen];
    // The royal pieces are not counted.
    e.wmajors = e.wNc + e.wBc + e.wRc + e.wQc;
    e.bmajors = e.bNc + e.bBc + e.bRc + e.bQc;
}

int evalPhase() {
    const EvalState& e = evalState;
    int phase = 24 - (e.wNc + e.bNc + e.wBc + e.bBc) - 2 * (e.wRc + e.bRc) - 4 * (e.wQc + e.bQc);
    return phase > 0 ? phase : 0;
}

int taperedScore(int mg, int eg, int phase) {
    // Endgame weight on a scale of 256; the division truncates toward zero.
    int w = (phase * 256 + 12) / 24;
    return (mg * (256 - w) + eg * w) / 256;
}

int evaluate() {
    // 1. Counts.  2. Terms.
    scanPieces();
    evalPieces();
    // 3. Blend White's lead by phase, and view it from the side to move.
    int score = taperedScore(evalState.mgWhite - evalState.mgBlack,
                             evalState.egWhite - evalState.egBlack, evalPhase());
    return pos.side == sideWhite ? score : -score;
}
