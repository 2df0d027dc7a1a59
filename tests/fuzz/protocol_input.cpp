// tests/fuzz/protocol_input.cpp
#include "protocol_input.h"

#include <cstring>

#include "board/fen.h"
#include "board/tables.h"
#include "classic/eval.h"
#include "protocol/session.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/init.h"
#include "shell/input.h"

namespace {

// Runs one buffer of bytes as an engine session: two callbacks hand it to the first-command loop,
// and quitting becomes an exception caught around that loop. The callbacks share the buffer and
// read position below, so sessions must run one at a time.
const std::uint8_t* input = nullptr;
std::size_t inputSize = 0, inputAt = 0;

// Returns 0 once the bytes are used up: 10 bytes read with size 4 give 4, 4, 2, then 0.
long memoryRead(char* buf, long size) {
    std::size_t n = inputSize - inputAt;
    if (n > static_cast<std::size_t>(size)) n = static_cast<std::size_t>(size);
    std::memcpy(buf, input + inputAt, n);
    inputAt += n;
    return static_cast<long>(n);
}

// Like a pipe: readable while bytes remain, and at the end (a read then
// reports it).
long memoryWaiting() { return inputSize > inputAt ? static_cast<long>(inputSize - inputAt) : 1; }

struct SessionEnded {};
// Throwing leaves the command loop from any call depth without ending the process.
void endSession() { throw SessionEnded{}; }

}  // namespace

void runProtocolInput(const std::uint8_t* data, std::size_t size) {
    static bool tablesBuilt = false;
    if (!tablesBuilt) {
        init();
        tableByteLimit = 64 * 1000 * 1000;
        tablesBuilt = true;
    }
    // The start of a fresh engine, with a small table and no log.
    numelem = 1;
    initHash();
    // These globals outlive a session; without the resets an input's result could depend on the
    // inputs before it.
    passedPawnWeight = defaultPassedPawnWeight;
    kingSafetyWeight = defaultKingSafetyWeight;
    pawnStructureWeight = defaultPawnStructureWeight;
    xboardMode = uciMode = 0;
    logFile = nullptr;
    book.clear();
    readFen(startFen);
    resetLimits();
    resetEveryStyle();

    // Only the pointer is kept, so data must stay valid until the loop ends.
    input = data;
    inputSize = size;
    inputAt = 0;
    setInputSource({memoryRead, memoryWaiting});
    quitHook = endSession;
    try {
        firstCommandLoop();
    } catch (const SessionEnded&) {
    }
    // A later quit through this hook would throw outside the try.
    quitHook = nullptr;
}
