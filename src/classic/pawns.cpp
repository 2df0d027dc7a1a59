// classic/pawns.cpp: the terms of one pawn on its own (the piece loop inlines the
// same terms from classic/pawns.h).
#include "classic/pawns.h"

void evalPawn(Square s) {
    evalterms::EvalSums sum{};
    if (mainBoard.pos.board[s].type == whitePawn)
        evalterms::scorePawn<true>(s, sum);
    else
        evalterms::scorePawn<false>(s, sum);
    evalState.mgWhite += sum.mgWhite;
    evalState.egWhite += sum.egWhite;
    evalState.mgBlack += sum.mgBlack;
    evalState.egBlack += sum.egBlack;
}
