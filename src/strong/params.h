// strong/params.h: the strong style's tunable numbers: the search's
// margins, reductions and history steps, the time allotment, and (through
// the same table) every evaluation weight. Tuners and test matches change
// them by name; nothing in the code repeats their values.
#pragma once

#include <string>
#include <vector>

// name, default, least, most. Depths in plies, scores in centipawns,
// history in its own units (entries lie within +-16384).
#define STRONG_SEARCH_PARAMS(X)                                                              \
    X(aspirationWindow, 16, 5, 100)         /* first half-width around the last score */     \
    X(rfpMaxDepth, 8, 0, 16)                /* reverse futility: deepest node pruned */      \
    X(rfpMargin, 80, 20, 250)               /* per ply of depth (less when improving) */     \
    X(razorMaxDepth, 2, 0, 6)               /* razoring: deepest node tested */              \
    X(razorMargin, 250, 50, 800)            /* per ply of depth */                           \
    X(nullMinDepth, 2, 1, 8)                /* null move: shallowest node tried */           \
    X(nullBase, 3, 1, 6)                    /* plies of reduction, and one per ... */        \
    X(nullDepthDivisor, 3, 1, 8)            /* ... these plies of depth */                   \
    X(nullEvalDivisor, 200, 50, 800)        /* one more per this much eval above beta */     \
    X(nullVerifyDepth, 12, 4, 40)           /* from here a cut-off is verified */            \
    X(iirMinDepth, 4, 2, 12)                /* no hash move: one ply less from this depth */ \
    X(lmpBase, 3, 1, 12)                    /* late-move pruning: (base + d^2) quiets */     \
    X(futilityMaxDepth, 8, 0, 16)           /* futility: deepest reduced depth pruned */     \
    X(futilityBase, 80, 0, 400)             /* margin at depth 0 ... */                      \
    X(futilityPerDepth, 100, 20, 300)       /* ... and per ply */                            \
    X(historyPruneMaxDepth, 3, 0, 8)        /* quiets with bad history pruned up to here */  \
    X(historyPruneMargin, 4000, 500, 16000) /* per ply of depth */                           \
    X(seeQuietMargin, 40, 5, 200)           /* quiets losing more than this * d^2 pruned */  \
    X(seeCaptureMargin, 100, 20, 400)       /* captures losing more than this * d pruned */  \
    X(singularMinDepth, 8, 4, 20)           /* singular extension: shallowest node */        \
    X(singularMargin, 2, 1, 8)              /* per ply below the hash score */               \
    X(singularDoubleMargin, 20, 0, 100)     /* this much further below: two plies */         \
    X(lmrBase, 75, 0, 200)                  /* reduction = base/100 + ln d ln m / ... */     \
    X(lmrDivisor, 225, 100, 500)            /* ... divisor/100 */                            \
    X(lmrHistoryDivisor, 8000, 1000, 30000) /* history per ply less reduction */             \
    X(lmrNotImproving, 0, 0, 2)             /* more reduction when the eval fell */          \
    X(historyBonusPerDepth, 300, 50, 800)   /* history bonus = this * d - ... */             \
    X(historyBonusOffset, 250, 0, 800)      /* ... this, at most ... */                      \
    X(historyBonusMax, 2000, 200, 8000)     /* ... this */                                   \
    X(qsDeltaMargin, 200, 0, 800)           /* captures that cannot reach alpha skipped */   \
    X(timeMovesToGo, 30, 10, 80)            /* moves the clock is shared over */             \
    X(timeIncrementPercent, 80, 0, 100)     /* of the increment added per move */            \
    X(timeSoftPercent, 55, 20, 150)         /* no new iteration past this of the share */    \
    X(timeHardPercent, 350, 100, 800)       /* never past this of the share ... */           \
    X(timeClockPercent, 30, 5, 80)          /* ... nor this of the clock */                  \
    X(useNullMove, 1, 0, 1)                 /* feature switches, for matches */              \
    X(useLmr, 1, 0, 1)                                                                       \
    X(usePruning, 1, 0, 1) /* rfp, razoring, futility, lmp, see, history */                  \
    X(useSingular, 1, 0, 1)                                                                  \
    X(useCheckExtension, 1, 0, 1)                                                            \
    X(useContinuationHistory, 1, 0, 1) /* and counter-moves */                               \
    X(useIir, 0, 0, 1)                                                                       \
    X(useQsChecks, 0, 0, 1)            /* quiet checks at the first quiescence ply */        \
    X(useCorrection, 1, 0, 1)          /* evaluation corrected by pawn structure */          \
    X(correctionWeightMax, 16, 1, 128) /* most weight of one update, of 256 */               \
    X(useProbCut, 0, 0, 1)             /* ProbCut: */                                        \
    X(probCutMinDepth, 5, 3, 12)       /* shallowest node */                                 \
    X(probCutMargin, 200, 50, 600)     /* above beta */

struct StrongSearchParams {
#define STRONG_FIELD(name, def, lo, hi) int name;
    STRONG_SEARCH_PARAMS(STRONG_FIELD)
#undef STRONG_FIELD
};

// The values in use; start-up values are the defaults.
extern StrongSearchParams strongParams;

// One tunable number: its name (as a UCI option), where it lives, its
// default and its range.
struct StrongParam {
    std::string name;
    int* value;
    int defaultValue;
    int minValue;
    int maxValue;
};

// Every tunable number of the strong style: the search parameters above,
// then each evaluation weight ("material.rook.mg", "psqt.royal.g1.eg",
// "mobilityBishop.7.eg", ...). Built once, on first use.
const std::vector<StrongParam>& strongParamTable();

// Sets the named number (case-insensitive) to value clamped to its range
// and rebuilds what depends on it. False for an unknown name.
bool strongSetParam(const char* name, int value);
// The number called name (length bytes, case-insensitive) set to value
// (within its range) and the tables rebuilt: true; false when no number has
// that name (nothing changes). The option handler of the strong style.
bool strongSetOption(const char* name, int length, int value);
// Every number back to its default.
void strongResetParams();

// Late-move reductions by depth and move number, from the numbers above.
// Written only by strongRebuildTables.
extern int strongReductions[64][64];
// The tables built from the numbers (the evaluation's and the reductions),
// after a change and at start-up.
void strongRebuildTables();
