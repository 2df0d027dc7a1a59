// search/wdl.cpp: the win/draw/loss model of a score.
#include "search/wdl.h"

#include <cmath>

namespace {

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

Wdl wdlOfScore(const WdlModel& model, int score, int pieces) {
    const double x = pieces / 16.0;
    const double a = model.a0 + model.a1 * x;
    double b = model.b0 + model.b1 * x;
    if (b < 1) b = 1;
    const double s = score;
    // A draw's share is what neither a win nor a loss takes (never below 0:
    // with a >= 0 the two never overlap).
    const double w = logistic((s - a) / b);
    const double l = logistic((-s - a) / b);
    int win = static_cast<int>(std::lround(1000 * w));
    int loss = static_cast<int>(std::lround(1000 * l));
    if (win + loss > 1000) {
        if (score >= 0)
            win = 1000 - loss;
        else
            loss = 1000 - win;
    }
    return {win, 1000 - win - loss, loss};
}

Wdl wdlOfMate(int mateMoves) { return mateMoves > 0 ? Wdl{1000, 0, 0} : Wdl{0, 0, 1000}; }
