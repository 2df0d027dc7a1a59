// search/option.h: an engine option as its owner declares it. The engine's
// own options are declared in protocol/options.cpp, each style's in its
// row's options (search/style.h); the front ends list and set them all
// alike, in UCI and in xboard.
#pragma once

enum class OptionKind { spin, check, button, combo, text };

// Where an option is offered: bits of EngineOption::offeredBy.
constexpr int offeredUci = 1;
constexpr int offeredXboard = 2;

struct EngineOption {
    const char* name;  // as GUIs show it; matched case-insensitively
    OptionKind kind;
    int place;     // its place in the lists GUIs see, first 0 (the order they always had)
    int min, max;  // spin: the range a value is clamped to; combo: max is the last choice
    int (*get)();  // the current value, listed as the default (a check: 0 or 1)
    // What a change does: the value set (a spin's clamped, a check's 0 or
    // 1, a button's 0). It may tell the user (search/frontend.h).
    void (*set)(int value);
    int offeredBy;                                 // offeredUci, offeredXboard or both
    const char* (*choice)(int value) = nullptr;    // combo: the name of each value 0..max
    const char* (*getText)() = nullptr;            // text: the current value
    void (*setText)(const char* value) = nullptr;  // text: the rest of the line
};

// A list of options ends with an entry whose name is null.
constexpr EngineOption endOfOptions = {nullptr, OptionKind::button, 0, 0, 0, nullptr, nullptr, 0};
