// classic/options.cpp: the classic evaluation's weights as options, offered
// under xboard (a UCI GUI sets them by name all the same), each change
// echoed.
#include "classic/options.h"

#include "classic/eval.h"
#include "search/frontend.h"

namespace {

int getKingSafety() { return kingSafetyWeight; }
int getPassedPawn() { return passedPawnWeight; }
int getPawnStructure() { return pawnStructureWeight; }
void setKingSafety(int value) {
    kingSafetyWeight = value;
    echoSetting("King safety", value);
}
void setPassedPawn(int value) {
    passedPawnWeight = value;
    echoSetting("PassedPawn", value);
}
void setPawnStructure(int value) {
    pawnStructureWeight = value;
    echoSetting("PawnStructure", value);
}

}  // namespace

// Offered within the range the evaluation applies; set by name to any
// integer (stored and echoed as given, applied within the range).
const EngineOption classicOptions[] = {
    {"KingSafety", OptionKind::spin, 13, -maxAppliedWeight, maxAppliedWeight, getKingSafety,
     setKingSafety, offeredXboard},
    {"PassedPawn", OptionKind::spin, 14, -maxAppliedWeight, maxAppliedWeight, getPassedPawn,
     setPassedPawn, offeredXboard},
    {"PawnStructure", OptionKind::spin, 15, -maxAppliedWeight, maxAppliedWeight, getPawnStructure,
     setPawnStructure, offeredXboard},
    endOfOptions,
};
