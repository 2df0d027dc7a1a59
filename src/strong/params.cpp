// strong/params.cpp: the table of the strong style's tunable numbers.
#include "strong/params.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "strong/eval.h"

// Gives every tunable number a name, a default and a range, and lets callers change it by that
// name. buildTable makes one row per number, each pointing into strongParams, strongWeights or
// strongEvalTerms, so a write through a row changes the value in use. Setting or resetting numbers
// goes through these rows and ends in strongRebuildTables, which refreshes what is derived from
// them. strongReductions is all zero until that function first runs, so it must run at start-up
// too.
StrongSearchParams strongParams = {
#define STRONG_DEFAULT(name, def, lo, hi) def,
    STRONG_SEARCH_PARAMS(STRONG_DEFAULT)
#undef STRONG_DEFAULT
};

namespace {

// Indexed by kind, so the order must follow the kind constants; the strings become part of the
// option names.
constexpr const char* kindNames[kindCount] = {"pawn", "commoner", "bishop",
                                              "rook", "queen",    "royal"};

// Weights are registered with a range wide enough for any tuner step: a
// weight of w may go to +-(2|w| + 200).
void addWeight(std::vector<StrongParam>& t, const std::string& name, int* value, int def) {
    // The constant 200 leaves a weight of 0 room to move. A default of -15 gives a span of 230,
    // hence the range -245 to 215.
    const int span = 2 * std::abs(def) + 200;
    t.push_back({name, value, def, def - span, def + span});
}

void addPair(std::vector<StrongParam>& t, const std::string& name, EvalPair* pair,
             const EvalPair& def) {
    addWeight(t, name + ".mg", &pair->mg, def.mg);
    addWeight(t, name + ".eg", &pair->eg, def.eg);
}

// N is deduced from both arrays, so a weight array and its defaults of different lengths do not
// compile.
template <int N>
void addPairs(std::vector<StrongParam>& t, const std::string& name, EvalPair (&pairs)[N],
              const EvalPair (&defs)[N]) {
    for (int i = 0; i < N; ++i) addPair(t, name + "." + std::to_string(i), &pairs[i], defs[i]);
}

// Square names of the tables' index order: a8 .. h8, a7 .. h1.
std::string squareLabel(int index) {
    // Index 62 is file 6 and row 7 from the top, which gives g1.
    return std::string(1, fileLetter(index % 8)) + rankDigit(7 - index / 8);
}

std::vector<StrongParam> buildTable() {
    std::vector<StrongParam> t;
    // Expanded from the macro again instead of read from strongParams, whose values may already
    // have changed when the table is first built.
    const StrongSearchParams defaults = {
#define STRONG_DEFAULT(name, def, lo, hi) def,
        STRONG_SEARCH_PARAMS(STRONG_DEFAULT)
#undef STRONG_DEFAULT
    };
// The parameter's name serves three times: as the row's text, as the field to point at and as the
// field holding the default.
#define STRONG_ROW(name, def, lo, hi) \
    t.push_back({#name, &strongParams.name, defaults.name, lo, hi});
    STRONG_SEARCH_PARAMS(STRONG_ROW)
#undef STRONG_ROW

    StrongWeights& w = strongWeights;
    const StrongWeights& d = strongDefaultWeights;
    for (int k = 0; k < kindCount; ++k)
        if (k != kindRoyal)
            addPair(t, std::string("material.") + kindNames[k], &w.material[k], d.material[k]);
    for (int k = 0; k < kindCount; ++k)
        for (int i = 0; i < 64; ++i)
            addPair(t, std::string("psqt.") + kindNames[k] + "." + squareLabel(i), &w.psqt[k][i],
                    d.psqt[k][i]);
    addPairs(t, "mobilityCommoner", w.mobilityCommoner, d.mobilityCommoner);
    addPairs(t, "mobilityBishop", w.mobilityBishop, d.mobilityBishop);
    addPairs(t, "mobilityRook", w.mobilityRook, d.mobilityRook);
    addPairs(t, "mobilityQueen", w.mobilityQueen, d.mobilityQueen);
    addPair(t, "pawnIsolated", &w.pawnIsolated, d.pawnIsolated);
    addPair(t, "pawnDoubled", &w.pawnDoubled, d.pawnDoubled);
    addPair(t, "pawnBackward", &w.pawnBackward, d.pawnBackward);
    addPairs(t, "pawnPhalanx", w.pawnPhalanx, d.pawnPhalanx);
    addPairs(t, "pawnSupported", w.pawnSupported, d.pawnSupported);
    addPairs(t, "passed", w.passed, d.passed);
    addPairs(t, "passedFreePath", w.passedFreePath, d.passedFreePath);
    addPair(t, "passedEnemyRoyalJumps", &w.passedEnemyRoyalJumps, d.passedEnemyRoyalJumps);
    addPair(t, "passedOwnRoyalJumps", &w.passedOwnRoyalJumps, d.passedOwnRoyalJumps);
    addPair(t, "passedRookFile", &w.passedRookFile, d.passedRookFile);
    addPair(t, "bishopPair", &w.bishopPair, d.bishopPair);
    addPair(t, "rookOpenFile", &w.rookOpenFile, d.rookOpenFile);
    addPair(t, "rookHalfOpenFile", &w.rookHalfOpenFile, d.rookHalfOpenFile);
    addPair(t, "threatByPawn", &w.threatByPawn, d.threatByPawn);
    // Pawn and royal entries get no row, so they cannot be tuned by name.
    for (int k = kindCommoner; k <= kindQueen; ++k) {
        addPair(t, std::string("threatByMinor.") + kindNames[k], &w.threatByMinor[k],
                d.threatByMinor[k]);
        addPair(t, std::string("threatByRook.") + kindNames[k], &w.threatByRook[k],
                d.threatByRook[k]);
    }
    addPair(t, "hanging", &w.hanging, d.hanging);
    addPairs(t, "royalFlight", w.royalFlight, d.royalFlight);
    // Single numbers, not pairs, with fixed ranges that keep them from going negative.
    for (int k = 0; k < kindCount; ++k)
        if (k != kindRoyal)
            t.push_back({std::string("royalAttackUnits.") + kindNames[k], &w.royalAttackUnits[k],
                         d.royalAttackUnits[k], 0, 20});
    for (int k = kindCommoner; k <= kindQueen; ++k)
        t.push_back({std::string("royalCheckUnits.") + kindNames[k], &w.royalCheckUnits[k],
                     d.royalCheckUnits[k], 0, 20});
    t.push_back({"royalSafetyScale", &w.royalSafetyScale, d.royalSafetyScale, 0, 200});
    t.push_back({"royalSafetyCap", &w.royalSafetyCap, d.royalSafetyCap, 0, 2000});
    addPair(t, "royalShield", &w.royalShield, d.royalShield);
    addPair(t, "tempo", &w.tempo, d.tempo);
    t.push_back({"evalTerms", &strongEvalTerms, evalTermsDefault, 0, evalTermsAll});
    return t;
}

// The length is compared first because a need not end in a null byte. The casts matter: tolower is
// undefined for negative char values.
bool sameName(const char* a, std::size_t n, const std::string& b) {
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An out-of-range value still counts as success: lmrDivisor set to 50 is stored as 100.
bool setByName(const char* name, std::size_t length, int value) {
    for (const StrongParam& p : strongParamTable()) {
        if (!sameName(name, length, p.name)) continue;
        *p.value = value < p.minValue ? p.minValue : value > p.maxValue ? p.maxValue : value;
        strongRebuildTables();
        return true;
    }
    return false;
}

}  // namespace

const std::vector<StrongParam>& strongParamTable() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<StrongParam> table = buildTable();
    return table;
}

bool strongSetParam(const char* name, int value) {
    return setByName(name, std::strlen(name), value);
}

bool strongSetOption(const char* name, int length, int value) {
    // The test for a positive length comes before the cast, which would turn a negative length
    // into a huge one.
    return length > 0 && setByName(name, static_cast<std::size_t>(length), value);
}

void strongResetParams() {
    // All values are written before the single rebuild, instead of one rebuild per number.
    for (const StrongParam& p : strongParamTable()) *p.value = p.defaultValue;
    strongRebuildTables();
}

int strongReductions[64][64];

// Depth or move number 0 gives 0, since log(0) is minus infinity. The cast drops the fraction:
// with the defaults, d = m = 8 gives 0.75 + 4.32 / 2.25 = 2.67, stored as 2.
void strongRebuildTables() {
    strongEvalRebuild();
    const double base = strongParams.lmrBase / 100.0;
    const double divisor = strongParams.lmrDivisor / 100.0;
    for (int d = 0; d < 64; ++d)
        for (int m = 0; m < 64; ++m)
            strongReductions[d][m] =
                d && m ? static_cast<int>(base + std::log(d) * std::log(m) / divisor) : 0;
}
