// shell/stdin_wasm.cpp: standard input and output in WebAssembly.
//
// There is no descriptor to ask: the host (a page's worker, or node running
// the engine as a console program) queues the text it is given in JavaScript
// (src/shell/wasm_host.js, Module.tarnInput), and the engine takes it from
// there. The queue lives on the module's main JavaScript thread; the threaded
// build runs the engine on a thread of its own and asks the queue through
// proxied calls, while the single-threaded build lets the host's events in by
// yielding to the event loop (Asyncify) when it waits and, during a search,
// at most every yieldMs, so that a "stop" reaches the running search. (The
// threaded build's poll asks the queue at most every askMs: each question is
// a call the main thread answers.)
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>

#include "shell/stdin.h"

namespace {

#ifndef __EMSCRIPTEN_PTHREADS__
// Wall-clock ms between two yields of a running search (each costs a trip
// through the event loop).
constexpr double yieldMs = 40;
// When the engine last yielded; the engine's thread alone.
double lastYield = 0;
#else
// Wall-clock ms between two questions of the poll to the main thread.
constexpr double askMs = 5;
// When the poll last asked, and what it was told less what was taken since
// (-1: the end); the engine's thread alone.
double lastAsk = 0;
int known = 0;
#endif

// Waits a little for the host: the thread sleeps, or the single-threaded
// build returns to the event loop for about ms.
void pause(int ms) {
#ifdef __EMSCRIPTEN_PTHREADS__
    usleep(static_cast<useconds_t>(ms) * 1000);
#else
    emscripten_sleep(static_cast<unsigned>(ms));
    lastYield = emscripten_get_now();
#endif
}

// Bytes the host has queued; -1 once the input has ended and nothing waits.
int queued() {
    return MAIN_THREAD_EM_ASM_INT({ return Module.tarnInput ? Module.tarnInput.waiting() : -1; });
}

// Moves up to size queued bytes to buf; their number.
int take(char* buf, long size) {
    return MAIN_THREAD_EM_ASM_INT({ return Module.tarnInput.take($0, $1); }, buf,
                                  static_cast<int>(size));
}

// Whatever the engine wrote and the host has not shown yet goes out.
void flushOutput() {
    std::fflush(stdout);
    MAIN_THREAD_EM_ASM({
        if (Module.tarnFlush) Module.tarnFlush();
    });
}

}  // namespace

void binaryStreams() {}

void stdioStart() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

long stdinRead(char* buf, long size) {
    flushOutput();
    for (;;) {
        const int n = queued();
        if (n < 0) return 0;
        if (n > 0) {
#ifdef __EMSCRIPTEN_PTHREADS__
            known = 0;  // what stays queued is learnt at the next question
#endif
            return take(buf, size);
        }
        pause(5);
    }
}

long stdinWaiting() {
#ifdef __EMSCRIPTEN_PTHREADS__
    const double now = emscripten_get_now();
    if (now - lastAsk < askMs) return known < 0 ? 1 : known;  // asked a moment ago
    lastAsk = now;
    known = queued();
    return known < 0 ? 1 : known;  // the end: a read returns 0 at once
#else
    if (emscripten_get_now() - lastYield >= yieldMs) {
        flushOutput();
        pause(0);
    }
    const int n = queued();
    return n < 0 ? 1 : n;  // the end: a read returns 0 at once
#endif
}
