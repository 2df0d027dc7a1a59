// tools/tune.h: the tuner of the strong evaluation's weights (Texel's
// method): positions labelled with their game's result, the sigmoid scale K
// that best turns the evaluation into an expected score, and a descent of
// the mean squared error of that expectation over the weights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// One labelled position and its trace: the weights the evaluation added,
// with their coefficients (TuneData::terms[first .. first + count)).
struct TunePosition {
    std::string fen;
    float result;   // 1, 0.5 or 0 from White's view
    int phase;      // 0..24
    float fixedMg;  // what the evaluation adds beyond its linear terms, White's view
    std::uint32_t first;
    std::uint32_t count;
};

struct TuneTerm {
    std::uint16_t slot;  // EvalPair of strongWeights, in ints from its start
    float coefficient;   // White's view; repeated weights are summed
};

struct TuneData {
    std::vector<TunePosition> positions;
    std::vector<TuneTerm> terms;
};

// Reads "FEN;RESULT" lines (RESULT 1, 0.5 or 0, or 1-0, 1/2-1/2, 0-1) and
// traces each position under the weights in use. Lines that do not parse
// are counted in skipped. Keeps every step-th position only (step >= 1).
void tuneLoad(std::istream& in, TuneData& data, int step, int& skipped);

// Score of position i from White's view by its trace and the weights in use
// (the linear model the descent works on).
double tuneModelScore(const TuneData& data, std::size_t i);

// Expected score of White for a White's-view score e at scale k:
// 1 / (1 + 10^(-k e / 400)).
double tuneSigmoid(double k, double e);

// Where the held-out positions start: the last fraction holdout of them.
std::size_t tuneSplit(const TuneData& data, double holdout);

// Mean squared error of the results of positions [first, last) against the
// evaluation itself (the engine's, with the weights in use) at scale k.
double tuneEvalError(const TuneData& data, double k, std::size_t first, std::size_t last);

// The k of least tuneEvalError, by golden-section search over 0.1..5.
double tuneFitK(const TuneData& data);

struct TuneSettings {
    int epochs = 1500;
    double rate = 1.0;  // Adam's step, in centipawns
    int threads = 4;
    // Names (or their beginnings: "psqt.", "mobility") of the weights tuned;
    // empty: every linear weight of the evaluation.
    std::vector<std::string> only;
    // The last fraction of the positions, kept out of the descent; their
    // error stops it after patience epochs without a fall (checked every
    // ten) and chooses the weights. 0: every epoch runs, the last is kept.
    double holdout = 0.1;
    // Adds lambda * (w - w0)^2 per weight (w0 its start) to the error
    // descended (not to the errors reported).
    double lambda = 0;
    // Every this many epochs (0: never) the weights reached, rounded, go
    // into the evaluation and the positions are traced again; then once more
    // at the end.
    int retrace = 0;
    int patience = 200;
    bool verbose = false;  // the error every 100 epochs, to standard error
};

// Descends the error of the linear model of the traces over the chosen
// weights (Adam, full batch, settings.threads threads), then rounds them into
// strongWeights and rebuilds. Returns the model's error at the start and at
// the end (weights rounded), on the positions tuned and on those held out.
struct TuneOutcome {
    double before;
    double after;
    double heldBefore;
    double heldAfter;
    int weights;  // how many were tuned
    int epochs;   // the epoch whose weights were kept
};
TuneOutcome tuneOptimise(TuneData& data, double k, const TuneSettings& settings);

// Traces every position again under the weights in use.
void tuneRetrace(TuneData& data);

// Every evaluation weight of the strong style as "name value" lines, the
// form tuneReadWeights and the hidden UCI options take.
void tuneWriteWeights(std::ostream& out);
// Sets the weights named in "name value" lines (blank lines and # comments
// allowed). False, with the line in error, for an unknown name or a
// malformed line; the lines before it are applied.
bool tuneReadWeights(std::istream& in, std::string& error);
// The weights in use as a header defining a StrongWeights initialiser,
// "constexpr StrongWeights NAME = {...};", ready to be the evaluation's
// defaults (src/strong/tuned.h).
void tuneWriteCpp(std::ostream& out, const char* name);
