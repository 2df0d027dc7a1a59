// shell/config.cpp: "Tarn.ini" and the UCI options.
#include "shell/config.h"

#include <cstring>

#include "eval/eval.h"
#include "search/book.h"
#include "search/strongparams.h"
#include "search/style.h"
#include "search/tt.h"
#include "shell/engine.h"

namespace {

// Rebuilds the table with megabytes MB. A size that cannot be had keeps the
// table there is (initHash reports it).
void resizeHash(long long megabytes) {
    if (megabytes > 2147483647LL) megabytes = 2147483647LL;
    numelem = static_cast<int>(megabytes);
    initHash();
}

void logWeight(const char* label, int value) {
    if (logFile) {
        std::fprintf(logFile, "\n%s adjusted to %d\n", label, value);
        std::fflush(logFile);
    }
    std::printf("\n%s adjusted to %d\n", label, value);
}

}  // namespace

void readConfig() {
    std::FILE* f = std::fopen("Tarn.ini", "r");
    if (!f) return;
    char first[5] = {0};  // only the first 4 characters count
    if (!std::fgets(first, sizeof first, f)) first[0] = 0;
    std::fclose(f);
    int megabytes = readInt(first);
    if (megabytes < 1) megabytes = 4;  // no usable size: the smallest Hash option
    std::printf("\nnumelem set to %d", megabytes);
    resizeHash(megabytes);
}

void setOption(const char* line) {
    // The style of play; a change starts both styles on a cleared table.
    if (const char* style = std::strstr(line, "name Style value ")) {
        const char* value = style + 17;
        if (commandMatches(value, "strong", 6)) searchStyle = styleStrong;
        if (commandMatches(value, "classic", 7)) searchStyle = styleClassic;
        clearHash();
        return;
    }
    // The strong style's tunable numbers, under their own names.
    if (searchStyle == styleStrong && strongSetOption(line)) return;
    // The value stands at a fixed distance from the option's name, as in
    // "setoption name Hash value 64".
    const char* hash = std::strstr(line, "Hash ");
    const char* ownBookAt = hash ? nullptr : std::strstr(line, "OwnBook ");
    const char* king = hash || ownBookAt ? nullptr : std::strstr(line, "KingSafety ");
    const char* passed = hash || ownBookAt || king ? nullptr : std::strstr(line, "PassedPawn ");
    const char* structure =
        hash || ownBookAt || king || passed ? nullptr : std::strstr(line, "PawnStructure ");
    if (hash) {
        long long megabytes = readLong(restOf(hash, 11));
        resizeHash(megabytes < 4 ? 4 : megabytes);
    } else if (ownBookAt) {
        const char* value = restOf(ownBookAt, 14);
        if (commandMatches(value, "true", 4)) {
            ownBook = 1;
            std::printf(" using book\n");
        }
        if (commandMatches(value, "false", 5)) {
            ownBook = 0;
            std::printf(" not using book\n");
        }
    } else if (king) {
        kingSafetyWeight = readInt(restOf(king, 17));
        logWeight("King safety", kingSafetyWeight);
    } else if (passed) {
        passedPawnWeight = readInt(restOf(passed, 17));
        logWeight("PassedPawn", passedPawnWeight);
    } else if (structure) {
        pawnStructureWeight = readInt(restOf(structure, 20));
        logWeight("PawnStructure", pawnStructureWeight);
    }
    // Anything else, UCI_Variant (only knightmate is played) included, is
    // accepted without a word.
}
