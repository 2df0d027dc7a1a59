// The evaluation tuner (tools/tune_tool.cpp): traces that add up to the
// evaluation, the sigmoid scale found again from results drawn by it, a
// descent that lowers the error of the weights it may move and no others,
// and weights that survive their files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/tables.h"
#include "shell/init.h"
#include "strong/eval.h"
#include "strong/params.h"
#include "tune.h"

namespace {

// Self-play positions with their games' results, and a few made to reach
// the pawnless cut and the royal safety penalty.
const char* const labelled =
    "r3k1nr/1b4b1/p6p/1p2p1pP/2P1P3/3BN3/6P1/RN2K2R b Kkq c3 0 1;0\n"
    "b2r4/p1k2n1p/1r1n4/1Bp1bp2/2P4P/BR2N1p1/P1K3P1/5N1R w - - 0 1;0\n"
    "2b5/3n1n2/1p2pk1p/pP1p1p2/P2P1Pp1/2K1P1P1/2BN1N2/8 b - - 63 1;0.5\n"
    "8/8/1pk1n3/p1p1Pp1p/P1P2P1P/1PN3P1/2KN4/8 w - - 69 1;0.5\n"
    "4k2r/1pr1b3/2pp2np/8/1P6/pNPP4/P4NPK/2B1R2R b - - 1 1;1\n"
    "8/8/8/5b2/2K1k1p1/6Np/8/8 w - - 42 1;0.5\n"
    "7r/pn5p/1p1k4/3pnb2/7P/P2N4/1PN5/R3K1R1 w Q - 2 1;1\n"
    "2r1b3/1k4bn/R6p/4p1pP/4P1B1/4N3/1N4P1/6K1 b - - 10 1;0\n"
    "2B5/2k5/8/2bn4/7p/8/p1K5/8 b - - 1 1;0\n"
    "4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1;0.5\n"
    "4k3/8/8/3b4/8/8/8/R3K3 b - - 0 1;0.5\n"
    "r1b1kb1r/pppp1ppp/8/4p3/2B1P1Q1/2N2R2/PPPP1PPP/R1B1K3 w Qkq - 0 1;1\n"
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1;0.5\n"
    "1k6/pppq4/8/8/8/8/PPP5/1K5Q b - - 0 1;0.5\n";

class Tune : public testing::Test {
protected:
    void SetUp() override {
        init();
        strongResetParams();
    }
    void TearDown() override {
        strongEvalTerms = evalTermsDefault;
        strongResetParams();
    }
    static TuneData load(const std::string& text) {
        TuneData data;
        std::istringstream in(text);
        int skipped = 0;
        tuneLoad(in, data, 1, skipped);
        EXPECT_EQ(skipped, 0);
        return data;
    }
    static double whiteEval(const std::string& fen) {
        EXPECT_TRUE(readFen(fen.c_str())) << fen;
        const int score = strongEvaluate(mainBoard);
        return mainBoard.pos.side == sideWhite ? score : -score;
    }
    static std::vector<int> weightInts() {
        const int* w = reinterpret_cast<const int*>(&strongWeights);
        return std::vector<int>(w, w + sizeof(StrongWeights) / sizeof(int));
    }
};

TEST_F(Tune, TracesAddUpToTheEvaluationWithEveryGroupOfTerms) {
    for (int terms : {evalTermsDefault, evalTermsAll, 0}) {
        strongEvalTerms = terms;
        TuneData data = load(labelled);
        ASSERT_EQ(data.positions.size(), 14u);
        bool penalty = false;
        for (std::size_t i = 0; i < data.positions.size(); ++i) {
            const TunePosition& p = data.positions[i];
            // The blend and the cut round each part down: a few centipawns.
            EXPECT_NEAR(tuneModelScore(data, i), whiteEval(p.fen), 3)
                << p.fen << " terms " << terms;
            penalty = penalty || p.fixedMg != 0;
        }
        if (terms & evalTermRoyal) {
            EXPECT_TRUE(penalty) << "no position has the royal penalty";
        }
    }
}

TEST_F(Tune, LinesWithoutAResultAreSkippedAndTheStepThinsTheRest) {
    const std::string text = std::string(labelled) +
                             "not a position;1\n"
                             "4k3/8/8/8/8/8/8/4K3 w - - 0 1;2\n"
                             "4k3/8/8/8/8/8/8/4K3 w - - 0 1\n";
    const struct {
        int step;
        std::size_t kept;
        int skipped;
    } cases[] = {{1, 14, 3}, {2, 7, 2}};  // step 2: lines 1, 3, .., 17
    for (const auto& c : cases) {
        TuneData data;
        std::istringstream in(text);
        int skipped = 0;
        tuneLoad(in, data, c.step, skipped);
        EXPECT_EQ(data.positions.size(), c.kept) << c.step;
        EXPECT_EQ(skipped, c.skipped) << c.step;
    }
}

TEST_F(Tune, TheScaleIsFoundFromResultsDrawnByIt) {
    // Each position repeated, won as often as the sigmoid at k says.
    const TuneData base = load(labelled);
    for (double k : {0.6, 1.4}) {
        std::string text;
        for (const TunePosition& p : base.positions) {
            const int wins = static_cast<int>(std::lround(40 * tuneSigmoid(k, whiteEval(p.fen))));
            for (int n = 0; n < 40; ++n) text += p.fen + (n < wins ? ";1\n" : ";0\n");
        }
        TuneData data = load(text);
        const double fitted = tuneFitK(data);
        EXPECT_NEAR(fitted, k, 0.15 * k);
        EXPECT_LE(tuneEvalError(data, fitted, 0, data.positions.size()),
                  tuneEvalError(data, k, 0, data.positions.size()) + 1e-9);
    }
}

TEST_F(Tune, TheDescentLowersTheErrorOverTheWeightsItMayMove) {
    TuneData data = load(labelled);
    const std::size_t n = data.positions.size();
    const double k = 1.0;
    const std::vector<int> defaults = weightInts();
    const double before = tuneEvalError(data, k, 0, n);

    TuneSettings only;
    only.epochs = 60;
    only.threads = 2;
    only.holdout = 0;
    only.only = {"material.", "tempo"};
    const TuneOutcome first = tuneOptimise(data, k, only);
    EXPECT_EQ(first.weights, 12);  // five kinds' material and the tempo, two halves each
    EXPECT_LT(first.after, first.before);
    EXPECT_LT(tuneEvalError(data, k, 0, n), before);
    const std::vector<int> moved = weightInts();
    for (const StrongParam& p : strongParamTable()) {
        const int* base = reinterpret_cast<const int*>(&strongWeights);
        const auto slot = p.value - base;
        if (slot < 0 || slot >= static_cast<long>(defaults.size())) continue;
        const bool allowed = p.name.rfind("material.", 0) == 0 || p.name.rfind("tempo", 0) == 0;
        if (!allowed) {
            EXPECT_EQ(moved[slot], defaults[slot]) << p.name;
        }
    }
    EXPECT_NE(moved, defaults);

    // Every weight, from there: lower still, and the model agrees with the
    // evaluation on what it reached.
    TuneSettings all = only;
    all.only.clear();
    const TuneOutcome second = tuneOptimise(data, k, all);
    EXPECT_GT(second.weights, 1000);
    EXPECT_LT(second.after, first.after);
    EXPECT_NEAR(tuneEvalError(data, k, 0, n), second.after, 2e-3);
}

TEST_F(Tune, HeldOutPositionsChooseTheWeightsKept) {
    // The positions tuned on want the queen dearer, the one held out (the
    // last) cheaper: holding it out keeps the weights as they were.
    const std::string won =
        "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1;1\n"
        "4k3/8/8/8/8/8/3Q4/4K3 b - - 0 1;1\n"
        "2k5/8/8/8/8/5Q2/8/4K3 w - - 0 1;1\n";
    TuneData data = load(won + "4k3/8/8/8/8/8/8/2Q1K3 w - - 0 1;0\n");
    const std::vector<int> defaults = weightInts();
    TuneSettings s;
    s.epochs = 100;
    s.holdout = 0.25;
    s.patience = 20;
    s.only = {"material.queen"};
    EXPECT_EQ(tuneSplit(data, s.holdout), 3u);
    const TuneOutcome held = tuneOptimise(data, 1.0, s);
    EXPECT_EQ(held.epochs, 0);
    EXPECT_EQ(weightInts(), defaults);
    EXPECT_EQ(held.heldAfter, held.heldBefore);

    s.holdout = 0;
    TuneData wonOnly = load(won);
    const TuneOutcome all = tuneOptimise(wonOnly, 1.0, s);
    EXPECT_EQ(all.epochs, 100);
    EXPECT_GT(strongWeights.material[kindQueen].eg, defaults[2 * kindQueen + 1]);
}

TEST_F(Tune, RetracingFollowsTheCutOfAPawnlessEdge) {
    // A lone commoner made worth as much as the bishop the cut compares
    // with, so no cut; drawn games make the descent cheapen it below that,
    // and the evaluation then cuts what the first trace did not.
    const std::string drawn =
        "8/8/8/8/2n1k3/8/4K3/8 w - - 0 1;0.5\n"
        "8/8/5k2/8/2n5/4K3/8/8 b - - 0 1;0.5\n"
        "8/8/8/4N3/4K3/8/8/5k2 b - - 0 1;0.5\n";
    auto start = [&] {
        strongResetParams();
        strongSetParam("material.commoner.eg", strongWeights.material[kindBishop].eg);
        return load(drawn);
    };
    TuneData once = start();
    const std::size_t n = once.positions.size();
    TuneSettings s;
    s.epochs = 40;
    s.holdout = 0;
    s.only = {"material.commoner"};
    const TuneOutcome plain = tuneOptimise(once, 1.0, s);
    ASSERT_LT(strongWeights.material[kindCommoner].eg, strongWeights.material[kindBishop].eg);
    EXPECT_GT(std::fabs(plain.after - tuneEvalError(once, 1.0, 0, n)), 1e-3);

    TuneData data = start();
    s.retrace = 10;
    const TuneOutcome retraced = tuneOptimise(data, 1.0, s);
    EXPECT_NEAR(retraced.after, tuneEvalError(data, 1.0, 0, n), 3e-4);
    EXPECT_LT(tuneEvalError(data, 1.0, 0, n), plain.before);
}

TEST_F(Tune, WeightsSurviveTheirFileAndTheInitialiser) {
    TuneData data = load(labelled);
    TuneSettings s;
    s.epochs = 30;
    s.holdout = 0;
    tuneOptimise(data, 1.0, s);
    const std::vector<int> tuned = weightInts();
    std::ostringstream file;
    tuneWriteWeights(file);
    strongResetParams();
    ASSERT_NE(weightInts(), tuned);
    std::istringstream in("# tuned\n\n" + file.str());
    std::string error;
    ASSERT_TRUE(tuneReadWeights(in, error)) << error;
    EXPECT_EQ(weightInts(), tuned);

    // The initialiser lists every number of the record in its order.
    std::ostringstream cpp;
    tuneWriteCpp(cpp, "strongTunedWeights");
    const std::string text = cpp.str();
    EXPECT_EQ(text.find("#error"), std::string::npos);
    const std::size_t start = text.find("constexpr StrongWeights strongTunedWeights = {");
    ASSERT_NE(start, std::string::npos);
    std::vector<int> numbers;
    const std::regex number("-?[0-9]+");
    const std::string body = text.substr(start);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), number);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi(it->str()));
    EXPECT_EQ(numbers, tuned);

    for (const char* bad : {"material.pawn.mg many", "no.such.weight 5", "material.pawn.mg 5 6"}) {
        std::istringstream line(bad);
        EXPECT_FALSE(tuneReadWeights(line, error)) << bad;
        EXPECT_EQ(error, bad);
    }
}

}  // namespace
