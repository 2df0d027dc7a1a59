// protocol/options.cpp: "Tarn.ini" and the engine's options, as both front
// ends offer and set them.
#include "protocol/options.h"

#include <cstdio>
#include <cstring>

#include "protocol/report.h"
#include "protocol/session.h"
#include "protocol/text.h"
#include "search/book.h"
#include "search/elo.h"
#include "search/frontend.h"
#include "search/limits.h"
#include "search/option.h"
#include "search/state.h"
#include "search/style.h"
#include "search/tt.h"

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

void setOwnBook(int on) {
    ownBook = on ? 1 : 0;
    std::printf(on ? " using book\n" : " not using book\n");
}
void setMultiPv(int value) { multiPv = value; }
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

int getOwnBook() { return ownBook; }
int getMultiPv() { return multiPv; }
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

// The largest Move Overhead offered, ms.
constexpr int maxMoveOverhead = 10000;

// The engine's own options beyond the ones UCI's first answer names from
// the start (Hash, OwnBook, UCI_Variant), which "setoption" reads as it
// always has; the styles' options are their rows'. Under xboard the table
// size comes with "memory".
constexpr int both = offeredUci | offeredXboard;
constexpr EngineOption engineOptions[] = {
    {"MultiPV", OptionKind::spin, 1, 1, maxMultiPv, getMultiPv, setMultiPv, both},
    {"Ponder", OptionKind::check, 2, 0, 1, getPonder, setPonder, offeredUci},
    {"Clear Hash", OptionKind::button, 3, 0, 0, getNothing, clearTable, both},
    {"Skill Level", OptionKind::spin, 4, 0, fullSkill, getSkillLevel, setSkillLevel, both},
    {"UCI_LimitStrength", OptionKind::check, 5, 0, 1, getLimitStrength, setLimitStrength, both},
    {"UCI_Elo", OptionKind::spin, 6, minElo, maxElo, getElo, setElo, both},
    {"Move Overhead", OptionKind::spin, 7, 0, maxMoveOverhead, getMoveOverhead, setMoveOverhead,
     both},
    {"UCI_ShowWDL", OptionKind::check, 8, 0, 1, getShowWdl, setShowWdl, offeredUci},
    {"Style", OptionKind::combo, 9, 0, styleCount - 1, getStyle, setStyle, both, styleName},
    {"OwnBook", OptionKind::check, 12, 0, 1, getOwnBook, setOwnBook, offeredXboard},
    endOfOptions,
};

// Every option: the engine's, then each style's.
constexpr int optionListCount = 1 + styleCount;
const EngineOption* optionList(int i) { return i == 0 ? engineOptions : styles[i - 1]->options; }

// The option at place, or null.
const EngineOption* optionAt(int place) {
    for (int i = 0; i < optionListCount; ++i)
        for (const EngineOption* o = optionList(i); o->name; ++o)
            if (o->place == place) return o;
    return nullptr;
}

// Calls f on every option offered by from, in the order GUIs see them (the
// places run 0, 1, 2, ... without a gap).
template <typename F>
void eachOption(int from, F f) {
    for (int place = 0;; ++place) {
        const EngineOption* o = optionAt(place);
        if (!o) return;
        if (o->offeredBy & from) f(*o);
    }
}

// The option of the name that text begins with (case-insensitive), and the
// text after the name; null when none. The name must end the text or be
// followed by white space or by end (a character such as '=').
const EngineOption* optionNamed(const char* text, int from, const char*& rest, char end) {
    for (int i = 0; i < optionListCount; ++i)
        for (const EngineOption* o = optionList(i); o->name; ++o) {
            if (!(o->offeredBy & from)) continue;
            const int n = static_cast<int>(std::strlen(o->name));
            if (!commandMatches(text, o->name, n)) continue;
            const char after = text[n];
            if (after == 0 || isWhite(after) || after == end) {
                rest = text + n;
                return o;
            }
        }
    return nullptr;
}

// The option of exactly name, wherever offered.
const EngineOption& optionCalled(const char* name) {
    for (int i = 0; i < optionListCount; ++i)
        for (const EngineOption* o = optionList(i); o->name; ++o)
            if (std::strcmp(o->name, name) == 0) return *o;
    return engineOptions[0];  // not reached: every caller names an option of the lists
}

// Sets o from the text of its value: a number for a spin (clamped to its
// range), true/false (or 1/0) for a check; a button has none.
void apply(const EngineOption& o, const char* value) {
    while (isWhite(*value)) ++value;
    switch (o.kind) {
        case OptionKind::spin: {
            long long v = readLong(value);
            v = v < o.min ? o.min : (v > o.max ? o.max : v);
            o.set(static_cast<int>(v));
            break;
        }
        case OptionKind::check:
            if (commandMatches(value, "true", 4) || *value == '1') o.set(1);
            if (commandMatches(value, "false", 5) || *value == '0') o.set(0);
            break;
        case OptionKind::button:
            o.set(0);
            break;
        case OptionKind::text:
            o.setText(value);
            break;
        case OptionKind::combo:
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

void tellUser(Tell when, const char* text) {
    if (!xboardMode)
        std::printf("info string %s\n", text);
    else if (when == Tell::always)
        std::printf("telluser %s\n", text);
}

void echoSetting(const char* label, int value) {
    if (logFile) {
        std::fprintf(logFile, "\n%s adjusted to %d\n", label, value);
        std::fflush(logFile);
    }
    std::printf("\n%s adjusted to %d\n", label, value);
}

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
        if (const EngineOption* o = optionNamed(second, offeredXboard, rest, '='))
            apply(*o, rest + 1);
    }
}

void setOption(const char* line) {
    // 1. "setoption name NAME [value VALUE]" for the options of the table.
    const char* name = std::strstr(line, "name ");
    if (name) {
        name += 5;
        while (*name == ' ') ++name;
        const char* rest = nullptr;
        if (const EngineOption* o = optionNamed(name, offeredUci, rest, 0)) {
            const char* value = std::strstr(rest, "value ");
            apply(*o, value ? value + 6 : "");
            return;
        }
        // 2. The numbers of the style that is set, by name (the strong
        // style's tunable numbers): the name runs to " value ".
        const Style& style = *styles[searchStyle];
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
        optionCalled("KingSafety").set(readInt(restOf(king, 17)));
    } else if (passed) {
        optionCalled("PassedPawn").set(readInt(restOf(passed, 17)));
    } else if (structure) {
        optionCalled("PawnStructure").set(readInt(restOf(structure, 20)));
    }
    // Anything else, UCI_Variant (only knightmate is played) included, is
    // accepted without a word.
}

void printUciOptions() {
    eachOption(offeredUci, [](const EngineOption& o) {
        switch (o.kind) {
            case OptionKind::spin:
                std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.get(),
                            o.min, o.max);
                break;
            case OptionKind::check:
                std::printf("option name %s type check default %s\n", o.name,
                            o.get() ? "true" : "false");
                break;
            case OptionKind::button:
                std::printf("option name %s type button\n", o.name);
                break;
            case OptionKind::text:
                std::printf("option name %s type string default %s\n", o.name, o.getText());
                break;
            case OptionKind::combo:
                std::printf("option name %s type combo default %s", o.name, o.choice(o.get()));
                for (int i = 0; i <= o.max; ++i) std::printf(" var %s", o.choice(i));
                std::printf("\n");
                break;
        }
    });
}

void printXboardOptions() {
    eachOption(offeredXboard, [](const EngineOption& o) {
        switch (o.kind) {
            case OptionKind::spin:
                std::printf("feature option=\"%s -spin %d %d %d\"\n", o.name, o.get(), o.min,
                            o.max);
                break;
            case OptionKind::check:
                std::printf("feature option=\"%s -check %d\"\n", o.name, o.get());
                break;
            case OptionKind::button:
                std::printf("feature option=\"%s -button\"\n", o.name);
                break;
            case OptionKind::text:
                std::printf("feature option=\"%s -file %s\"\n", o.name, o.getText());
                break;
            case OptionKind::combo:
                // The current choice marked with "*".
                std::printf("feature option=\"%s -combo", o.name);
                for (int i = 0; i <= o.max; ++i)
                    std::printf("%s %s%s", i ? " ///" : "", i == o.get() ? "*" : "", o.choice(i));
                std::printf("\"\n");
                break;
        }
    });
}

void setXboardCores(const char* text) {
    const EngineOption& threads = optionCalled("Threads");
    long long v = readLong(text);
    threads.set(static_cast<int>(v < threads.min   ? threads.min
                                 : v > threads.max ? threads.max
                                                   : v));
}

void setXboardTablePath(const char* text) { optionCalled("TableFolder").setText(text); }

bool setXboardOption(const char* text) {
    while (isWhite(*text)) ++text;
    const char* rest = nullptr;
    const EngineOption* o = optionNamed(text, offeredXboard, rest, '=');
    if (!o) return false;
    apply(*o, *rest == '=' ? rest + 1 : "");
    return true;
}
