// protocol/options.cpp: "Tarn.ini" and the engine's options, as both front
// ends offer and set them.
#include "protocol/options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "eval/eval.h"
#include "protocol/report.h"
#include "protocol/session.h"
#include "protocol/text.h"
#include "search/book.h"
#include "search/elo.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/tt.h"
#include "strong/eval.h"
#include "strong/nnue.h"
#include "strong/threads.h"

int ponderOption = 0;

namespace {

// Rebuilds the table with megabytes MB. A size that cannot be had (more
// than half the physical memory, or not to be had) keeps the table there is
// (initHash reports it; under UCI an info string says so too).
void resizeHash(long long megabytes) {
    if (megabytes > 2147483647LL) megabytes = 2147483647LL;
    numelem = static_cast<int>(megabytes);
    if (!initHash() && uciMode)
        std::printf(
            "info string Hash %lld MB refused (more than half of the physical memory, "
            "or not to be had): the table keeps its %lld MB\n",
            megabytes, static_cast<long long>(hashMegabytes()));
}

void logWeight(const char* label, int value) {
    if (logFile) {
        std::fprintf(logFile, "\n%s adjusted to %d\n", label, value);
        std::fflush(logFile);
    }
    std::printf("\n%s adjusted to %d\n", label, value);
}

void setOwnBook(int on) {
    ownBook = on ? 1 : 0;
    std::printf(on ? " using book\n" : " not using book\n");
}
void setKingSafety(int value) {
    kingSafetyWeight = value;
    logWeight("King safety", value);
}
void setPassedPawn(int value) {
    passedPawnWeight = value;
    logWeight("PassedPawn", value);
}
void setPawnStructure(int value) {
    pawnStructureWeight = value;
    logWeight("PawnStructure", value);
}
void setMultiPv(int value) { multiPv = value; }
// The strong style's searcher threads (the classic style searches on one
// whatever the number). A number of threads that cannot be had keeps the
// threads there are, as Hash keeps its table.
void setThreads(int value) {
    const int had = strongThreadCount();
    if (!strongSetThreads(value))
        std::printf("%s Threads %d refused (not to be had): the search keeps its %d thread%s\n",
                    xboardMode ? "telluser" : "info string", value, had, had == 1 ? "" : "s");
    logWeight("Threads", strongThreadCount());
}
void setSkillLevel(int value) { skillLevel = value; }
void setPonder(int on) { ponderOption = on ? 1 : 0; }
// The search that plays changes with the limit (the strong style's plays at
// a set Elo): it starts on a cleared table, as a change of style does.
void setLimitStrength(int on) {
    const Style& before = playingStyle();
    limitStrength = on ? 1 : 0;
    if (&playingStyle() != &before) clearHash();
}
void setElo(int value) { uciElo = value; }
void setMoveOverhead(int value) { moveOverhead = value; }
void setShowWdl(int on) { showWdl = on ? 1 : 0; }
void clearTable(int) { clearHash(); }
// A change of style starts the new one on a cleared table (the next search
// of a style on a table cleared since its last one also forgets its own
// learning).
void setStyle(int style) {
    if (style == searchStyle) return;
    searchStyle = style;
    clearHash();
}

// The strong style's evaluation: the network or the hand-written one. The
// table's evaluations are of the other one after a change: it is cleared.
void setUseNnue(int on) {
    if ((on != 0) == (strongUseNnue != 0)) return;
    strongUseNnue = on ? 1 : 0;
    clearHash();
}
int getUseNnue() { return strongUseNnue; }

// The option EvalFile: the network's file as last given ("default" names
// the network in the binary), and the network loaded from it.
char evalFile[1024] = "default";
const char* getEvalFile() { return evalFile; }

// A message about the file of EvalFile, as the front end shows one: an
// "info string" line under UCI, a "telluser" under xboard.
void tellAboutEvalFile(const char* file, const char* text) {
    std::printf("%s EvalFile %s: %s\n", xboardMode ? "telluser" : "info string", file, text);
}

// Loads the network of file (to the end of its line, trailing white space
// left out); a file that cannot be loaded is named with its fault, and the
// network in use stays.
void setEvalFile(const char* value) {
    char file[sizeof evalFile];
    int n = 0;
    while (value[n] && value[n] != '\n' && value[n] != '\r' &&
           n + 1 < static_cast<int>(sizeof file)) {
        file[n] = value[n];
        ++n;
    }
    while (n > 0 && isWhite(file[n - 1])) --n;
    file[n] = 0;
    if (n == 0) return;
    std::string error;
    const bool loaded = std::strcmp(file, "default") == 0 || std::strcmp(file, "<default>") == 0
                            ? nnueLoadMemory(nnueDefaultData(), nnueDefaultSize(), error)
                            : nnueLoadFile(file, error);
    if (!loaded) {
        char text[512];
        std::snprintf(text, sizeof text, "%s; the network in use stays (checksum %016llx)",
                      error.c_str(), static_cast<unsigned long long>(nnue.checksum));
        tellAboutEvalFile(file, text);
        return;
    }
    std::memcpy(evalFile, file, n + 1);
    clearHash();
    if (!xboardMode) {
        char text[128];
        std::snprintf(text, sizeof text, "network %dx%d, %d output buckets, checksum %016llx",
                      nnueInputs, nnueHidden, nnue.buckets,
                      static_cast<unsigned long long>(nnue.checksum));
        tellAboutEvalFile(file, text);
    }
}

int getOwnBook() { return ownBook; }
int getKingSafety() { return kingSafetyWeight; }
int getPassedPawn() { return passedPawnWeight; }
int getPawnStructure() { return pawnStructureWeight; }
int getMultiPv() { return multiPv; }
int getThreads() { return strongThreadCount(); }
int getSkillLevel() { return skillLevel; }
int getPonder() { return ponderOption; }
int getLimitStrength() { return limitStrength; }
int getElo() { return uciElo; }
int getMoveOverhead() { return moveOverhead; }
int getShowWdl() { return showWdl; }
int getNothing() { return 0; }
int getStyle() { return searchStyle; }

// The choices of Style, by the value of searchStyle.
const char* styleName(int style) { return styles[style]->name; }

enum class Kind { spin, check, button, combo, text };

// The largest Move Overhead offered, ms.
constexpr int maxMoveOverhead = 10000;

// Where an option is offered.
constexpr int uci = 1;
constexpr int xboard = 2;

struct Option {
    const char* name;
    Kind kind;
    int min, max;  // spin: the range a value is clamped to
    int (*get)();  // the current value (a check: 0 or 1)
    void (*set)(int value);
    int offeredBy;                                 // uci, xboard or both
    const char* (*choice)(int value) = nullptr;    // combo: the name of each value 0..max
    const char* (*getText)() = nullptr;            // text: the current value
    void (*setText)(const char* value) = nullptr;  // text: the rest of the line
};

// The options beyond the ones UCI's first answer names from the start
// (Hash, OwnBook, UCI_Variant), which "setoption" reads as it always has.
// Under xboard the table size comes with "memory".
constexpr Option options[] = {
    {"Threads", Kind::spin, 1, maxSearchThreads, getThreads, setThreads, uci},
    {"MultiPV", Kind::spin, 1, maxMultiPv, getMultiPv, setMultiPv, uci | xboard},
    {"Ponder", Kind::check, 0, 1, getPonder, setPonder, uci},
    {"Clear Hash", Kind::button, 0, 0, getNothing, clearTable, uci | xboard},
    {"Skill Level", Kind::spin, 0, fullSkill, getSkillLevel, setSkillLevel, uci | xboard},
    {"UCI_LimitStrength", Kind::check, 0, 1, getLimitStrength, setLimitStrength, uci | xboard},
    {"UCI_Elo", Kind::spin, minElo, maxElo, getElo, setElo, uci | xboard},
    {"Move Overhead", Kind::spin, 0, maxMoveOverhead, getMoveOverhead, setMoveOverhead,
     uci | xboard},
    {"UCI_ShowWDL", Kind::check, 0, 1, getShowWdl, setShowWdl, uci},
    {"Style", Kind::combo, 0, styleCount - 1, getStyle, setStyle, uci | xboard, styleName},
    {"Use NNUE", Kind::check, 0, 1, getUseNnue, setUseNnue, uci | xboard},
    {"EvalFile", Kind::text, 0, 0, getNothing, nullptr, uci | xboard, nullptr, getEvalFile,
     setEvalFile},
    {"OwnBook", Kind::check, 0, 1, getOwnBook, setOwnBook, xboard},
    {"KingSafety", Kind::spin, -maxAppliedWeight, maxAppliedWeight, getKingSafety, setKingSafety,
     xboard},
    {"PassedPawn", Kind::spin, -maxAppliedWeight, maxAppliedWeight, getPassedPawn, setPassedPawn,
     xboard},
    {"PawnStructure", Kind::spin, -maxAppliedWeight, maxAppliedWeight, getPawnStructure,
     setPawnStructure, xboard},
};

// The option of the name that text begins with (case-insensitive), and the
// text after the name; null when none. The name must end the text or be
// followed by white space or by end (a character such as '=').
const Option* optionNamed(const char* text, int from, const char*& rest, char end) {
    for (const Option& o : options) {
        if (!(o.offeredBy & from)) continue;
        const int n = static_cast<int>(std::strlen(o.name));
        if (!commandMatches(text, o.name, n)) continue;
        const char after = text[n];
        if (after == 0 || isWhite(after) || after == end) {
            rest = text + n;
            return &o;
        }
    }
    return nullptr;
}

// Sets o from the text of its value: a number for a spin (clamped to its
// range), true/false (or 1/0) for a check; a button has none.
void apply(const Option& o, const char* value) {
    while (isWhite(*value)) ++value;
    switch (o.kind) {
        case Kind::spin: {
            long long v = readLong(value);
            v = v < o.min ? o.min : (v > o.max ? o.max : v);
            o.set(static_cast<int>(v));
            break;
        }
        case Kind::check:
            if (commandMatches(value, "true", 4) || *value == '1') o.set(1);
            if (commandMatches(value, "false", 5) || *value == '0') o.set(0);
            break;
        case Kind::button:
            o.set(0);
            break;
        case Kind::text:
            o.setText(value);
            break;
        case Kind::combo:
            // A choice by its name (case-insensitive); anything else changes
            // nothing.
            for (int i = 0; i <= o.max; ++i) {
                const int n = static_cast<int>(std::strlen(o.choice(i)));
                if (commandMatches(value, o.choice(i), n) && (value[n] == 0 || isWhite(value[n]))) {
                    o.set(i);
                    break;
                }
            }
            break;
    }
}

}  // namespace

void readConfig() {
    std::FILE* f = std::fopen("Tarn.ini", "r");
    if (!f) return;
    // 1. The table size: only the first 4 characters of the first line count.
    char first[5] = {0};
    if (!std::fgets(first, sizeof first, f)) first[0] = 0;
    // 2. A second line may choose the style ("Style=Strong").
    char second[64] = {0};
    int c = first[0] ? 0 : EOF;
    if (!std::strchr(first, '\n'))
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
    if (c != EOF && !std::fgets(second, sizeof second, f)) second[0] = 0;
    std::fclose(f);
    int megabytes = readInt(first);
    if (megabytes < 1) megabytes = 4;  // no usable size: the smallest Hash option
    std::printf("\nnumelem set to %d", megabytes);
    resizeHash(megabytes);
    if (commandMatches(second, "Style", 5) && second[5] == '=') {
        const char* rest = nullptr;
        if (const Option* o = optionNamed(second, xboard, rest, '=')) apply(*o, rest + 1);
    }
}

void setOption(const char* line) {
    // 1. "setoption name NAME [value VALUE]" for the options of the table.
    const char* name = std::strstr(line, "name ");
    if (name) {
        name += 5;
        while (*name == ' ') ++name;
        const char* rest = nullptr;
        if (const Option* o = optionNamed(name, uci, rest, 0)) {
            const char* value = std::strstr(rest, "value ");
            apply(*o, value ? value + 6 : "");
            return;
        }
        // 2. The options of the style that is set (the strong style's
        // tunable numbers): the name runs to " value ".
        const Style& style = currentStyle();
        const char* value = std::strstr(name, " value ");
        if (style.setOption && value) {
            const char* end = value;
            while (end > name && end[-1] == ' ') --end;
            if (style.setOption(name, static_cast<int>(end - name), readInt(value + 7))) return;
        }
    }

    // 3. The first options: the value stands at a fixed distance from the
    // option's name, as in "setoption name Hash value 64".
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
        if (commandMatches(value, "true", 4)) setOwnBook(1);
        if (commandMatches(value, "false", 5)) setOwnBook(0);
    } else if (king) {
        setKingSafety(readInt(restOf(king, 17)));
    } else if (passed) {
        setPassedPawn(readInt(restOf(passed, 17)));
    } else if (structure) {
        setPawnStructure(readInt(restOf(structure, 20)));
    }
    // Anything else, UCI_Variant (only knightmate is played) included, is
    // accepted without a word.
}

void printUciOptions() {
    for (const Option& o : options) {
        if (!(o.offeredBy & uci)) continue;
        switch (o.kind) {
            case Kind::spin:
                std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.get(),
                            o.min, o.max);
                break;
            case Kind::check:
                std::printf("option name %s type check default %s\n", o.name,
                            o.get() ? "true" : "false");
                break;
            case Kind::button:
                std::printf("option name %s type button\n", o.name);
                break;
            case Kind::text:
                std::printf("option name %s type string default %s\n", o.name, o.getText());
                break;
            case Kind::combo:
                std::printf("option name %s type combo default %s", o.name, o.choice(o.get()));
                for (int i = 0; i <= o.max; ++i) std::printf(" var %s", o.choice(i));
                std::printf("\n");
                break;
        }
    }
}

void printXboardOptions() {
    for (const Option& o : options) {
        if (!(o.offeredBy & xboard)) continue;
        switch (o.kind) {
            case Kind::spin:
                std::printf("feature option=\"%s -spin %d %d %d\"\n", o.name, o.get(), o.min,
                            o.max);
                break;
            case Kind::check:
                std::printf("feature option=\"%s -check %d\"\n", o.name, o.get());
                break;
            case Kind::button:
                std::printf("feature option=\"%s -button\"\n", o.name);
                break;
            case Kind::text:
                std::printf("feature option=\"%s -file %s\"\n", o.name, o.getText());
                break;
            case Kind::combo:
                // The current choice marked with "*".
                std::printf("feature option=\"%s -combo", o.name);
                for (int i = 0; i <= o.max; ++i)
                    std::printf("%s %s%s", i ? " ///" : "", i == o.get() ? "*" : "", o.choice(i));
                std::printf("\"\n");
                break;
        }
    }
}

void setXboardCores(const char* text) { setThreads(readInt(text)); }

bool setXboardOption(const char* text) {
    while (isWhite(*text)) ++text;
    const char* rest = nullptr;
    const Option* o = optionNamed(text, xboard, rest, '=');
    if (!o) return false;
    apply(*o, *rest == '=' ? rest + 1 : "");
    return true;
}
