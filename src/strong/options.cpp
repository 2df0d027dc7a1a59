// strong/options.cpp: the strong style's options and what a change of each
// does.
#include "strong/options.h"

#include <cstdio>
#include <string>

#include "search/frontend.h"
#include "search/tablefolder.h"
#include "search/tt.h"
#include "strong/eval.h"
#include "strong/nnue.h"
#include "strong/threads.h"

namespace {

// The searcher threads (the classic style searches on one whatever the
// number); the number there now is echoed. A number of threads that cannot
// be had keeps the threads there are, as Hash keeps its table.
int getThreads() { return strongThreadCount(); }
void setThreads(int value) {
    const int had = strongThreadCount();
    if (!strongSetThreads(value)) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Threads %d refused (not to be had): the search keeps its %d thread%s", value,
                      had, had == 1 ? "" : "s");
        tellUser(Tell::always, text);
    }
    echoSetting("Threads", strongThreadCount());
}

// The evaluation: the network or the hand-written one. The table's
// evaluations are of the other one after a change: it is cleared.
int getUseNnue() { return strongUseNnue; }
void setUseNnue(int on) {
    if ((on != 0) == (strongUseNnue != 0)) return;
    strongUseNnue = on ? 1 : 0;
    clearHash();
}

// The file of the network in use as last given; "default" names the
// network in the binary.
std::string evalFile = "default";
const char* getEvalFile() { return evalFile.c_str(); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Loads the network of the file named by value, all of it to the end of
// its line (trailing white space left out); a file that cannot be loaded is
// named with its fault, and the network in use stays.
void setEvalFile(const char* value) {
    std::string file;
    for (const char* c = value; *c && *c != '\n' && *c != '\r'; ++c) file += *c;
    while (!file.empty() && isBlank(file.back())) file.pop_back();
    if (file.empty()) return;
    std::string error;
    const bool loaded = file == "default" || file == "<default>"
                            ? nnueLoadMemory(nnueDefaultData(), nnueDefaultSize(), error)
                            : nnueLoadFile(file.c_str(), error);
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(nnue.checksum));
    if (!loaded) {
        const std::string text = "EvalFile " + file + ": " + error +
                                 "; the network in use stays (checksum " + checksum + ")";
        tellUser(Tell::always, text.c_str());
        return;
    }
    evalFile = file;
    clearHash();
    const std::string text =
        "EvalFile " + file + ": network " + nnueShape() + ", checksum " + checksum;
    tellUser(Tell::uciOnly, text.c_str());
}

// The folder of the endgame tables the search probes; "<empty>" (or no
// value) closes them. The whole rest of the line is the folder.
const char* getTableFolder() {
    return searchTablesPath().empty() ? "<empty>" : searchTablesPath().c_str();
}
void setTableFolder(const char* value) {
    std::string dir;
    for (const char* c = value; *c && *c != '\n' && *c != '\r'; ++c) dir += *c;
    while (!dir.empty() && isBlank(dir.back())) dir.pop_back();
    if (dir == "<empty>") dir.clear();
    openSearchTables(dir);
}

int getNothing() { return 0; }

}  // namespace

const EngineOption strongOptions[] = {
    {"Threads", OptionKind::spin, 0, 1, threadsOffered(), getThreads, setThreads, offeredUci},
    {"Use NNUE", OptionKind::check, 10, 0, 1, getUseNnue, setUseNnue, offeredUci | offeredXboard},
    {"EvalFile", OptionKind::text, 11, 0, 0, getNothing, nullptr, offeredUci | offeredXboard,
     nullptr, getEvalFile, setEvalFile},
    {"TableFolder", OptionKind::text, 16, 0, 0, getNothing, nullptr, offeredUci, nullptr,
     getTableFolder, setTableFolder},
    endOfOptions,
};
