// strong/threads.cpp: the helper threads, their records, and the hand-over
// of a job at the start and the end of a search.
#include "strong/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "search/state.h"

namespace {

struct Helper {
    std::thread thread;
    StrongSearcher* record;
    bool quit;  // end the thread. Under Pool::mutex
};

// What the main thread and the helpers hand each other, under its mutex.
// Made once and never destroyed, so that the end of the process does not
// take it away from a helper that still waits on it.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;  // a new job, or a helper's quit
    std::condition_variable idle;  // the last helper finished its job
    unsigned starts = 0;           // jobs started so far
    // Helpers still on the current job: changed under the mutex, read
    // without it by the main thread's wait.
    std::atomic<int> busy{0};
    StrongJob job = nullptr;  // the current job
};
Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

// helpers[1 .. threadCount - 1]. Written only by strongSetThreads (the
// main thread, between searches).
Helper* helpers[maxSearchThreads];
int threadCount = 1;
// Record 0, the main thread's; made by the first strongSearcherOf(0).
StrongSearcher* mainRecord = nullptr;

// A helper: waits for a job, runs it, tells the main thread it is done.
void helperLoop(Helper* h, int index, unsigned seen) {
    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    for (;;) {
        p.wake.wait(lock, [&] { return h->quit || p.starts != seen; });
        if (h->quit) return;
        seen = p.starts;
        const StrongJob job = p.job;
        lock.unlock();
        job(*h->record, index);
        lock.lock();
        if (--p.busy == 0) p.idle.notify_all();
    }
}

// A record as a new searcher has it: all zero but its thread's index (made
// in place: it is too large for a stack).
StrongSearcher* newRecord(int thread) {
    auto* s = new StrongSearcher();
    s->thread = thread;
    return s;
}

}  // namespace

int strongThreadCount() { return threadCount; }

void strongSetThreads(int count) {
    count = count < 1 ? 1 : count > threadsOffered() ? threadsOffered() : count;
    Pool& p = pool();
    // 1. Surplus helpers end: told under the lock, then joined.
    for (int i = count; i < threadCount; ++i) {
        Helper* h = helpers[i];
        {
            std::lock_guard lock(p.mutex);
            h->quit = true;
        }
        p.wake.notify_all();
        h->thread.join();
        delete h->record;
        delete h;
        helpers[i] = nullptr;
    }
    // 2. New ones start waiting for the next job.
    for (int i = threadCount; i < count; ++i) {
        Helper* h = new Helper{std::thread{}, newRecord(i), false};
        unsigned starts;
        {
            std::lock_guard lock(p.mutex);
            starts = p.starts;
        }
        h->thread = std::thread(helperLoop, h, i, starts);
        helpers[i] = h;
    }
    threadCount = count;
}

void strongEndThreads() {
    searchState.stop = true;
    strongWaitHelpers();
    strongSetThreads(1);
}

StrongSearcher& strongSearcherOf(int i) {
    if (i > 0) return *helpers[i]->record;
    if (!mainRecord) mainRecord = newRecord(0);
    return *mainRecord;
}

std::uint64_t strongNodesOfAllThreads() {
    std::uint64_t sum = strongSearcherOf(0).nodes;
    for (int i = 1; i < threadCount; ++i)
        sum += helpers[i]->record->publishedNodes.load(std::memory_order_relaxed);
    return sum;
}

void strongStartHelpers(StrongJob job) {
    if (threadCount == 1) return;
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        p.job = job;
        p.busy = threadCount - 1;
        ++p.starts;
    }
    p.wake.notify_all();
}

void strongWaitHelpers() {
    Pool& p = pool();
    // Told to stop, the helpers end within microseconds: the main thread
    // waits for them awake for a while, so that on a busy machine its answer
    // does not wait for a scheduler's tick to wake it; then it sleeps.
    const auto awake = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (p.busy.load() != 0 && std::chrono::steady_clock::now() < awake)
        std::this_thread::yield();
    std::unique_lock lock(p.mutex);
    p.idle.wait(lock, [&] { return p.busy == 0; });
}
