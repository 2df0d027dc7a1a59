// strong/threads.h: the strong style's searcher threads. The thread that
// calls think (the main thread) searches with record 0; each helper thread,
// made when the number of threads is set (not per search), owns one more
// record and sleeps between searches. The main thread starts the helpers on
// a job at the start of a search and waits for them at its end; it alone
// reads the input and the clock, and the helpers learn of the end of a
// search through the stop flag alone. The helpers run at a lower priority
// than the main thread, so that on fewer cores than threads it keeps to its
// time limit.
#pragma once

#include "strong/searcher.h"

// The most searcher threads the engine has records for.
constexpr int maxSearchThreads = 256;

// The most searcher threads this build can run, the option Threads' maximum:
// a WebAssembly build without threads runs one (a second aborts it); a
// threaded one as many as its pool of workers made at start-up
// (TARN_THREAD_POOL; one more would wait for a worker that the busy main
// thread never makes); every other build maxSearchThreads.
constexpr int threadsOffered() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#elif defined(__EMSCRIPTEN__)
    return TARN_THREAD_POOL < maxSearchThreads ? TARN_THREAD_POOL : maxSearchThreads;
#else
    return maxSearchThreads;
#endif
}

// Searcher threads of a strong search, 1..maxSearchThreads: the main thread
// and strongThreadCount() - 1 helpers.
int strongThreadCount();
// Makes count - 1 helpers (count clamped to 1..threadsOffered()): new ones
// with a new record each, surplus ones ended and their records freed. False
// when a thread or a record cannot be had: the helpers there were stay, and
// none more. The option Threads and xboard's "cores"; between searches only
// (the helpers of the last one are waited for).
bool strongSetThreads(int count);
// Ends every helper before the process ends (the count drops to 1): a
// search still running is stopped (searchState.stop) and waited for.
void strongEndThreads();

// The record of searcher i, 0 .. strongThreadCount() - 1 (0: the main
// thread's, made by the first call).
StrongSearcher& strongSearcherOf(int i);

// The nodes of the running (or the last) search over every thread of it:
// the main thread's count and what each helper given its job published.
// Main thread only.
std::uint64_t strongNodesOfAllThreads();

// The same for the endgame tables' hits (strong/endtables.h).
std::uint64_t strongTableHitsOfAllThreads();

// What a helper does in a search: job(its record, its index 1..).
using StrongJob = void (*)(StrongSearcher& s, int index);
// Starts helpers 1 .. count (at most every helper) on job, once the last
// job is done, and returns at once; at count 0 the search is the main
// thread's alone. Main thread only.
void strongStartHelpers(StrongJob job, int count = maxSearchThreads);
// Returns when every helper given the job of the last start has finished it.
// Main thread only.
void strongWaitHelpers();
// Once the search is told to stop (searchState.stop): the helpers that have
// not yet begun the job skip it; returns at once. Main thread only.
void strongStopHelpers();
