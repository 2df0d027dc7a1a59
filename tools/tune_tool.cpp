// tune_tool.cpp: "tarn-tool tune", Texel's tuning of the strong evaluation.
//
//   tarn-tool tune DATA [--epochs N] [--rate R] [--threads T] [--step S]
//                  [--holdout F] [--patience N] [--lambda L] [--retrace N]
//                  [--k K] [--only NAME,...] [--weights FILE] [--out FILE]
//                  [--cpp FILE] [--verbose]
//
// DATA holds "FEN;RESULT" lines (tarn-tool selfplay writes them). Each
// position is traced once: the strong evaluation notes every weight it adds
// and how often, so that its score is a linear function of the weights (the
// royal safety penalty and the pawnless cut held as they are). The tool fits
// the scale K of 1 / (1 + 10^(-K e / 400)) to the results first (unless --k
// gives it), then descends the mean squared error over the weights (all the
// linear ones, or those --only names or begins with) by Adam on the full
// batch, T threads summing the gradient. The last fraction F of the
// positions (a tenth by default; the lines of one game lie together, so
// these are other games) is held out: the descent stops when their error has
// not fallen for N epochs and keeps the weights that did best on them.
// L (0 by default) adds L * (w - w0)^2 per weight to the error descended, w0
// being the weight it started from: rarely seen weights then move little.
// --retrace N traces the positions afresh every N epochs with the weights
// reached (rounded), so that what the linear model holds fixed (the royal
// penalty, the pawnless cut, which depends on the material weights) follows
// the descent. It prints the error of
// the real evaluation before and after, and writes the weights as "name value" lines
// (--out; --weights reads such a file before the data, to start from it) and
// as a header with a C++ initialiser of StrongWeights (--cpp), the form of
// src/strong/tuned.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/types.h"
#include "strong/eval.h"
#include "strong/params.h"
#include "tool.h"
#include "tune.h"

namespace {

constexpr int weightInts = static_cast<int>(sizeof(StrongWeights) / sizeof(int));

int* weightInt(int slot) { return reinterpret_cast<int*>(&strongWeights) + slot; }

// The slot of a table entry's number within strongWeights, or -1.
int slotOf(const StrongParam& p) {
    const int* base = reinterpret_cast<const int*>(&strongWeights);
    if (p.value < base || p.value >= base + weightInts) return -1;
    return static_cast<int>(p.value - base);
}

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool parseResult(const std::string& text, float& result) {
    if (text == "1" || text == "1.0" || text == "1-0") {
        result = 1;
    } else if (text == "0" || text == "0.0" || text == "0-1") {
        result = 0;
    } else if (text == "0.5" || text == "1/2-1/2") {
        result = 0.5f;
    } else {
        return false;
    }
    return true;
}

double whiteScore(const TunePosition& p, const TuneTerm* terms, const float* w) {
    double mg = p.fixedMg, eg = 0;
    for (std::uint32_t i = 0; i < p.count; ++i) {
        const TuneTerm& t = terms[p.first + i];
        mg += t.coefficient * w[t.slot];
        eg += t.coefficient * w[t.slot + 1];
    }
    return (mg * p.phase + eg * (24 - p.phase)) / 24;
}

// Error of the linear model at weights w; with grad, adds its gradient.
struct Pass {
    double error = 0;
    std::vector<double> grad;
};

void modelPass(const TuneData& data, double k, const float* w, std::size_t begin, std::size_t end,
               Pass& out) {
    const double kn = k * std::log(10.0) / 400;
    const TuneTerm* terms = data.terms.data();
    for (std::size_t i = begin; i < end; ++i) {
        const TunePosition& p = data.positions[i];
        const double e = whiteScore(p, terms, w);
        const double s = 1 / (1 + std::exp(-kn * e));
        const double diff = s - p.result;
        out.error += diff * diff;
        if (out.grad.empty()) continue;
        const double d = 2 * diff * s * (1 - s) * kn;
        const double dmg = d * p.phase / 24, deg = d * (24 - p.phase) / 24;
        for (std::uint32_t j = 0; j < p.count; ++j) {
            const TuneTerm& t = terms[p.first + j];
            out.grad[t.slot] += dmg * t.coefficient;
            out.grad[t.slot + 1] += deg * t.coefficient;
        }
    }
}

// Error (and gradient when wanted) over all positions, split over threads.
// Positions [first, last) of data.
double modelError(const TuneData& data, std::size_t first, std::size_t last, double k,
                  const float* w, int threads, std::vector<double>* grad) {
    const std::size_t n = last - first;
    if (n == 0) return 0;
    threads = std::max(1, std::min<int>(threads, static_cast<int>(n / 1000) + 1));
    std::vector<Pass> parts(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        if (grad) parts[t].grad.assign(weightInts, 0.0);
        const std::size_t begin = first + n * t / threads, end = first + n * (t + 1) / threads;
        pool.emplace_back(modelPass, std::cref(data), k, w, begin, end, std::ref(parts[t]));
    }
    double error = 0;
    for (int t = 0; t < threads; ++t) {
        pool[t].join();
        error += parts[t].error;
        if (grad)
            for (int i = 0; i < weightInts; ++i) (*grad)[i] += parts[t].grad[i] / n;
    }
    return error / n;
}

bool chosen(const std::string& name, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& o : only)
        if (name.compare(0, o.size(), o) == 0) return true;
    return false;
}

}  // namespace

namespace {

// Traces the main board into p and data.terms, repeated weights summed. False when the
// trace overflowed.
struct Tracer {
    std::unique_ptr<StrongEvalTrace> trace = std::make_unique<StrongEvalTrace>();
    std::vector<float> merged = std::vector<float>(weightInts, 0.0f);
    std::vector<int> touched;

    bool run(TunePosition& p, TuneData& data) {
        strongEvaluateTraced(mainBoard, *trace);
        p.phase = trace->phase;
        p.fixedMg = trace->fixedMg;
        p.first = static_cast<std::uint32_t>(data.terms.size());
        p.count = 0;
        if (trace->overflow) return false;
        for (int i = 0; i < trace->count; ++i) {
            const int slot = trace->terms[i].slot;
            if (merged[slot] == 0) touched.push_back(slot);
            merged[slot] += trace->terms[i].coefficient;
        }
        std::sort(touched.begin(), touched.end());
        for (int slot : touched) {
            if (merged[slot] != 0)
                data.terms.push_back({static_cast<std::uint16_t>(slot), merged[slot]});
            merged[slot] = 0;
        }
        touched.clear();
        p.count = static_cast<std::uint32_t>(data.terms.size() - p.first);
        return true;
    }
};

}  // namespace

void tuneLoad(std::istream& in, TuneData& data, int step, int& skipped) {
    Tracer tracer;
    long long line = 0;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        if (line++ % std::max(1, step) != 0) continue;
        const std::size_t semi = text.rfind(';');
        TunePosition p;
        if (semi == std::string::npos || !parseResult(text.substr(semi + 1), p.result)) {
            ++skipped;
            continue;
        }
        p.fen = text.substr(0, semi);
        if (!readFen(p.fen.c_str()) || !tracer.run(p, data)) {
            data.terms.resize(p.first);
            ++skipped;
            continue;
        }
        data.positions.push_back(std::move(p));
    }
}

void tuneRetrace(TuneData& data) {
    Tracer tracer;
    data.terms.clear();
    for (TunePosition& p : data.positions)
        if (readFen(p.fen.c_str())) tracer.run(p, data);
}

double tuneModelScore(const TuneData& data, std::size_t i) {
    std::vector<float> w(weightInts);
    for (int j = 0; j < weightInts; ++j) w[j] = static_cast<float>(*weightInt(j));
    return whiteScore(data.positions[i], data.terms.data(), w.data());
}

double tuneSigmoid(double k, double e) { return 1 / (1 + std::pow(10.0, -k * e / 400)); }

std::size_t tuneSplit(const TuneData& data, double holdout) {
    const std::size_t n = data.positions.size();
    return n - static_cast<std::size_t>(static_cast<double>(n) * std::clamp(holdout, 0.0, 1.0));
}

double tuneEvalError(const TuneData& data, double k, std::size_t first, std::size_t last) {
    if (last <= first) return 0;
    double error = 0;
    for (std::size_t i = first; i < last; ++i) {
        const TunePosition& p = data.positions[i];
        if (!readFen(p.fen.c_str())) continue;
        const int score = strongEvaluate(mainBoard);
        const double e = mainBoard.pos.side == sideWhite ? score : -score;
        const double diff = tuneSigmoid(k, e) - p.result;
        error += diff * diff;
    }
    return error / static_cast<double>(last - first);
}

double tuneFitK(const TuneData& data) {
    // The engine's scores once; the error is then cheap for any k.
    std::vector<double> scores;
    scores.reserve(data.positions.size());
    for (const TunePosition& p : data.positions) {
        readFen(p.fen.c_str());
        const int score = strongEvaluate(mainBoard);
        scores.push_back(mainBoard.pos.side == sideWhite ? score : -score);
    }
    auto error = [&](double k) {
        double sum = 0;
        for (std::size_t i = 0; i < scores.size(); ++i) {
            const double diff = tuneSigmoid(k, scores[i]) - data.positions[i].result;
            sum += diff * diff;
        }
        return sum;
    };
    const double phi = (std::sqrt(5.0) - 1) / 2;
    double a = 0.1, b = 5.0;
    double c = b - phi * (b - a), d = a + phi * (b - a);
    double fc = error(c), fd = error(d);
    for (int i = 0; i < 60; ++i) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - phi * (b - a);
            fc = error(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + phi * (b - a);
            fd = error(d);
        }
    }
    return (a + b) / 2;
}

namespace {

// The tuned numbers of w, rounded and within range, into strongWeights.
void applyWeights(std::vector<float>& w, const std::vector<char>& tuned, bool roundW) {
    for (const StrongParam& p : strongParamTable()) {
        const int slot = slotOf(p);
        if (slot < 0 || !tuned[slot]) continue;
        const int value = static_cast<int>(std::lround(w[slot]));
        *p.value = std::clamp(value, p.minValue, p.maxValue);
        if (roundW) w[slot] = static_cast<float>(*p.value);
    }
    strongEvalRebuild();
}

}  // namespace

TuneOutcome tuneOptimise(TuneData& data, double k, const TuneSettings& settings) {
    // 1. The weights as numbers, and which of them move: both halves of the
    // chosen pairs.
    std::vector<float> w(weightInts);
    for (int i = 0; i < weightInts; ++i) w[i] = static_cast<float>(*weightInt(i));
    std::vector<char> tuned(weightInts, 0);
    int count = 0;
    for (const StrongParam& p : strongParamTable()) {
        const int slot = slotOf(p);
        if (slot < 0 || !(endsWith(p.name, ".mg") || endsWith(p.name, ".eg"))) continue;
        if (!chosen(p.name, settings.only)) continue;
        tuned[slot] = 1;
        ++count;
    }
    const std::size_t n = data.positions.size(), split = tuneSplit(data, settings.holdout);
    const int threads = settings.threads;
    TuneOutcome outcome{modelError(data, 0, split, k, w.data(), threads, nullptr),
                        0,
                        modelError(data, split, n, k, w.data(), threads, nullptr),
                        0,
                        count,
                        0};

    // 2. Adam over the full batch of the positions before the split; those
    // after it stop the descent when their error has not fallen for a while
    // and choose the weights kept.
    std::vector<double> m(weightInts, 0.0), v(weightInts, 0.0), grad(weightInts);
    const std::vector<float> start = w;
    std::vector<float> best = w;
    double bestHeld = outcome.heldBefore;
    int bestEpoch = 0;
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-12;
    for (int epoch = 1; epoch <= settings.epochs; ++epoch) {
        std::fill(grad.begin(), grad.end(), 0.0);
        const double error = modelError(data, 0, split, k, w.data(), threads, &grad);
        if (split < n && epoch % 10 == 0) {
            const double held = modelError(data, split, n, k, w.data(), threads, nullptr);
            if (held < bestHeld) {
                bestHeld = held;
                best = w;
                bestEpoch = epoch;
            } else if (epoch - bestEpoch >= settings.patience) {
                break;
            }
        }
        if (settings.retrace > 0 && epoch % settings.retrace == 0 && epoch < settings.epochs) {
            applyWeights(w, tuned, false);
            tuneRetrace(data);
        }
        if (settings.verbose && (epoch == 1 || epoch % 100 == 0))
            std::fprintf(stderr, "tune: epoch %d error %.7f held-out best %.7f (epoch %d)\n", epoch,
                         error, bestHeld, bestEpoch);
        const double c1 = 1 - std::pow(beta1, epoch), c2 = 1 - std::pow(beta2, epoch);
        for (int i = 0; i < weightInts; ++i) {
            if (!tuned[i] || grad[i] == 0) continue;
            grad[i] += 2 * settings.lambda * (w[i] - start[i]);
            m[i] = beta1 * m[i] + (1 - beta1) * grad[i];
            v[i] = beta2 * v[i] + (1 - beta2) * grad[i] * grad[i];
            w[i] -=
                static_cast<float>(settings.rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + epsilon));
        }
    }

    if (split < n) {
        w = best;
        outcome.epochs = bestEpoch;
    } else {
        outcome.epochs = settings.epochs;
    }

    // 3. Rounded into the evaluation, within each number's range; traced
    // afresh when the descent retraced.
    applyWeights(w, tuned, true);
    if (settings.retrace > 0) tuneRetrace(data);
    outcome.after = modelError(data, 0, split, k, w.data(), threads, nullptr);
    outcome.heldAfter = modelError(data, split, n, k, w.data(), threads, nullptr);
    return outcome;
}

void tuneWriteWeights(std::ostream& out) {
    for (const StrongParam& p : strongParamTable())
        if (slotOf(p) >= 0) out << p.name << ' ' << *p.value << '\n';
}

bool tuneReadWeights(std::istream& in, std::string& error) {
    for (std::string text; std::getline(in, text);) {
        std::istringstream line(text);
        std::string name, extra;
        long value;
        if (!(line >> name) || name[0] == '#') continue;
        if (!(line >> value) || (line >> extra) ||
            !strongSetParam(name.c_str(), static_cast<int>(value))) {
            error = text;
            return false;
        }
    }
    return true;
}

namespace {

void writePairs(std::ostream& out, const char* field, const EvalPair* pairs, int n, int perLine) {
    out << "    ." << field << " = {";
    for (int i = 0; i < n; ++i) {
        if (i % perLine == 0) out << (n > perLine ? "\n        " : "");
        out << '{' << pairs[i].mg << ", " << pairs[i].eg << "},";
        if (i % perLine != perLine - 1 && i != n - 1) out << ' ';
    }
    out << (n > perLine ? "\n    },\n" : "},\n");
}

void writePair(std::ostream& out, const char* field, const EvalPair& pair) {
    out << "    ." << field << " = {" << pair.mg << ", " << pair.eg << "},\n";
}

void writeInts(std::ostream& out, const char* field, const int* values, int n) {
    out << "    ." << field << " = {";
    for (int i = 0; i < n; ++i) out << values[i] << (i + 1 < n ? ", " : "");
    out << "},\n";
}

// A field of one int, without braces (a compiler may warn of braces around
// a scalar).
void writeInt(std::ostream& out, const char* field, int value) {
    out << "    ." << field << " = " << value << ",\n";
}

}  // namespace

void tuneWriteCpp(std::ostream& out, const char* name) {
    const StrongWeights& w = strongWeights;
    std::ostringstream body;
    int written = 0;  // ints, to catch a field this writer does not know
    auto pairs = [&](const char* field, const EvalPair* p, int n, int perLine) {
        writePairs(body, field, p, n, perLine);
        written += 2 * n;
    };
    pairs("material", w.material, kindCount, kindCount);
    body << "    .psqt = {\n";
    for (int k = 0; k < kindCount; ++k) {
        body << "        {";
        for (int i = 0; i < 64; ++i) {
            body << (i % 8 == 0 ? "\n            " : " ");
            body << '{' << w.psqt[k][i].mg << ", " << w.psqt[k][i].eg << "},";
        }
        body << "\n        },\n";
    }
    body << "    },\n";
    written += 2 * 64 * kindCount;
    pairs("mobilityCommoner", w.mobilityCommoner, 9, 8);
    pairs("mobilityBishop", w.mobilityBishop, 14, 8);
    pairs("mobilityRook", w.mobilityRook, 15, 8);
    pairs("mobilityQueen", w.mobilityQueen, 28, 8);
    auto pair = [&](const char* field, const EvalPair& p) {
        writePair(body, field, p);
        written += 2;
    };
    pair("pawnIsolated", w.pawnIsolated);
    pair("pawnDoubled", w.pawnDoubled);
    pair("pawnBackward", w.pawnBackward);
    pairs("pawnPhalanx", w.pawnPhalanx, 8, 8);
    pairs("pawnSupported", w.pawnSupported, 8, 8);
    pairs("passed", w.passed, 8, 8);
    pairs("passedFreePath", w.passedFreePath, 8, 8);
    pair("passedEnemyRoyalJumps", w.passedEnemyRoyalJumps);
    pair("passedOwnRoyalJumps", w.passedOwnRoyalJumps);
    pair("passedRookFile", w.passedRookFile);
    pair("bishopPair", w.bishopPair);
    pair("rookOpenFile", w.rookOpenFile);
    pair("rookHalfOpenFile", w.rookHalfOpenFile);
    pair("threatByPawn", w.threatByPawn);
    pairs("threatByMinor", w.threatByMinor, kindCount, kindCount);
    pairs("threatByRook", w.threatByRook, kindCount, kindCount);
    pair("hanging", w.hanging);
    pairs("royalFlight", w.royalFlight, 9, 9);
    writeInts(body, "royalAttackUnits", w.royalAttackUnits, kindCount);
    writeInts(body, "royalCheckUnits", w.royalCheckUnits, kindCount);
    writeInt(body, "royalSafetyScale", w.royalSafetyScale);
    writeInt(body, "royalSafetyCap", w.royalSafetyCap);
    written += 2 * kindCount + 2;
    pair("royalShield", w.royalShield);
    pair("tempo", w.tempo);
    out << "// strong/tuned.h: the strong evaluation's default weights, as tuned\n"
           "// (written by tarn-tool tune --cpp; docs/strong-style.md, \"Tuning\").\n"
           "#pragma once\n\n#include \"strong/weights.h\"\n\n";
    if (written != weightInts)
        out << "#error StrongWeights has fields tarn-tool tune does not write\n";
    out << "// clang-format off\n";
    out << "constexpr StrongWeights " << name << " = {\n" << body.str() << "};\n";
    out << "// clang-format on\n";
}

int toolTune(int argc, char** argv) {
    TuneSettings settings;
    std::string weightsIn, weightsOut, cppOut, dataFile;
    double k = 0;
    int step = 1;
    bool ok = argc >= 2;
    for (int i = 1; ok && i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--verbose") {
            settings.verbose = true;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            ok = dataFile.empty();
            dataFile = a;
            continue;
        }
        if (!v) {
            ok = false;
            break;
        }
        ++i;
        if (a == "--epochs")
            settings.epochs = std::atoi(v);
        else if (a == "--rate")
            settings.rate = std::atof(v);
        else if (a == "--threads")
            settings.threads = std::atoi(v);
        else if (a == "--step")
            step = std::atoi(v);
        else if (a == "--holdout")
            settings.holdout = std::atof(v);
        else if (a == "--lambda")
            settings.lambda = std::atof(v);
        else if (a == "--retrace")
            settings.retrace = std::atoi(v);
        else if (a == "--patience")
            settings.patience = std::atoi(v);
        else if (a == "--k")
            k = std::atof(v);
        else if (a == "--weights")
            weightsIn = v;
        else if (a == "--out")
            weightsOut = v;
        else if (a == "--cpp")
            cppOut = v;
        else if (a == "--only") {
            std::stringstream list(v);
            for (std::string item; std::getline(list, item, ',');)
                if (!item.empty()) settings.only.push_back(item);
        } else
            ok = false;
    }
    if (!ok || dataFile.empty() || settings.epochs < 0 || settings.threads < 1 || step < 1 ||
        k < 0 || settings.lambda < 0 || settings.retrace < 0 || settings.holdout < 0 ||
        settings.holdout >= 1 || settings.patience < 10) {
        std::fprintf(stderr,
                     "usage: tarn-tool tune DATA [--epochs N] [--rate R] [--threads T] [--step S]\n"
                     "       [--holdout F] [--patience N] [--lambda L] [--retrace N] [--k K]\n"
                     "       [--only NAME,...] [--weights FILE] [--out FILE] [--cpp FILE]\n"
                     "       [--verbose]\n");
        return 2;
    }
    if (!weightsIn.empty()) {
        std::ifstream in(weightsIn);
        std::string error;
        if (!in || !tuneReadWeights(in, error)) {
            std::fprintf(stderr, "tune: cannot apply %s: %s\n", weightsIn.c_str(), error.c_str());
            return 1;
        }
    }
    std::ifstream in(dataFile);
    if (!in) {
        std::fprintf(stderr, "tune: cannot open %s\n", dataFile.c_str());
        return 1;
    }
    TuneData data;
    int skipped = 0;
    tuneLoad(in, data, step, skipped);
    std::printf("positions: %zu (%d skipped), terms: %zu\n", data.positions.size(), skipped,
                data.terms.size());
    if (data.positions.empty()) return 1;
    const std::size_t n = data.positions.size(), split = tuneSplit(data, settings.holdout);
    if (k == 0) k = tuneFitK(data);
    std::printf("K: %.4f\n", k);
    std::printf("error before: %.7f (tuned on %zu), held out %.7f (%zu)\n",
                tuneEvalError(data, k, 0, split), split, tuneEvalError(data, k, split, n),
                n - split);
    std::fflush(stdout);
    const TuneOutcome outcome = tuneOptimise(data, k, settings);
    std::printf(
        "weights tuned: %d, epochs kept: %d, model error %.7f -> %.7f, held out %.7f -> %.7f\n",
        outcome.weights, outcome.epochs, outcome.before, outcome.after, outcome.heldBefore,
        outcome.heldAfter);
    std::printf("error after: %.7f, held out %.7f\n", tuneEvalError(data, k, 0, split),
                tuneEvalError(data, k, split, n));
    if (!weightsOut.empty()) {
        std::ofstream out(weightsOut);
        tuneWriteWeights(out);
        if (!out) std::fprintf(stderr, "tune: cannot write %s\n", weightsOut.c_str());
    }
    if (!cppOut.empty()) {
        std::ofstream out(cppOut);
        tuneWriteCpp(out, "strongTunedWeights");
        if (!out) std::fprintf(stderr, "tune: cannot write %s\n", cppOut.c_str());
    }
    return 0;
}
