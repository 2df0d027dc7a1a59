// strong/threads.cpp: the helper threads, their records, and the hand-over
// of a job at the start and the end of a search.
//
// The hand-over takes no lock: a helper that is descheduled while it holds
// one would hold up the main thread. Each start has a number; a helper takes
// the current one by a compare-and-swap on its own record of the last start
// taken, and the main thread, when it stops a search, takes the ones not yet
// taken in the same way, so that each start is run by its helper or skipped,
// never both.
#include "strong/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "search/state.h"
#include "search/system.h"

namespace {

// A value that threads wait on to change. std::atomic's own wait and notify
// can lose a wake-up where the system has no wait on an address of its own
// (Windows: the library then shares a few queues among all atomics), so a
// sleeper waits on a condition variable; a waker takes the mutex only for a
// moment, after the change, which no sleeper can then miss.
template <typename T>
struct Signal {
    std::atomic<T> value{};
    std::mutex mutex;
    std::condition_variable changed;
    void notify() {
        { std::lock_guard lock(mutex); }
        changed.notify_all();
    }
    void waitWhile(T old) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return value.load(std::memory_order_acquire) != old; });
    }
};

struct Helper {
    std::thread thread;
    StrongSearcher* record;
    // The number of the last start this helper took, or that the main thread
    // took from it to skip it (strongStopHelpers).
    std::atomic<unsigned> taken;
    // Raised to wake it: for a start by the helper that woke before it (the
    // main thread wakes helper 1 alone), and to end it.
    Signal<unsigned> bell;
    // Set by the helper once it runs at its lower priority: until then it
    // would take the core of a search from the main thread.
    Signal<bool> ready;
};

// What the main thread and the helpers hand each other. Made once and never
// destroyed, so that the end of the process does not take it away from a
// helper that still waits on it.
struct Pool {
    // The current job's number (jobs started so far) and how many helpers
    // run it (1 .. given), as one word, so that no helper reads the number
    // of one start with the count of another.
    std::atomic<std::uint64_t> current{0};
    // Helpers still on the current job: set at its start, lowered by each
    // helper that ends it and by the main thread for each one it skips.
    Signal<int> busy;
    std::atomic<StrongJob> job{nullptr};  // the current job
    // Helpers of this index and above end (between searches only).
    std::atomic<int> endFrom{maxSearchThreads};
};
unsigned startOf(std::uint64_t current) { return static_cast<unsigned>(current >> 32); }
int givenOf(std::uint64_t current) { return static_cast<int>(current & 0xffffffffu); }

Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

// helpers[1 .. threadCount - 1]. Written only by strongSetThreads (the
// main thread, between searches); a helper reads the entries of the ones it
// wakes, which exist while it runs a job.
Helper* helpers[maxSearchThreads];

int threadCount = 1;
// Helpers 1 .. searchHelpers were given the last job (strongStartHelpers;
// the main thread's copy of the count in Pool::current).
int searchHelpers = 0;
// Record 0, the main thread's; made by the first strongSearcherOf(0).
StrongSearcher* mainRecord = nullptr;

void ring(Helper* h) {
    h->bell.value.fetch_add(1, std::memory_order_acq_rel);
    h->bell.notify();
}

// A helper: waits for its bell, takes the start unless it was taken from it,
// wakes the two helpers below it in the tree of indices (2i, 2i + 1: waking
// a thread can cost the waker its core for a while, so the main thread wakes
// one), runs the job, tells the main thread it is done. A helper yields to
// the main thread where they share a core (lowerThreadPriority), so that
// more threads than cores do not keep the main thread from its clock.
void helperLoop(Helper* h, int index) {
    lowerThreadPriority();
    h->ready.value.store(true, std::memory_order_release);
    h->ready.notify();
    Pool& p = pool();
    for (;;) {
        const unsigned bell = h->bell.value.load(std::memory_order_acquire);
        if (index >= p.endFrom.load(std::memory_order_acquire)) return;
        // The last start taken is read before the current one: a start read
        // first could be one that the main thread has skipped for this
        // helper since, and the exchange would then turn its record back
        // and run a job that was counted as done.
        unsigned last = h->taken.load(std::memory_order_acquire);
        const std::uint64_t current = p.current.load(std::memory_order_acquire);
        const unsigned start = startOf(current);
        const int given = givenOf(current);
        if (last != start && index <= given &&
            h->taken.compare_exchange_strong(last, start, std::memory_order_acq_rel)) {
            for (int child = 2 * index; child <= 2 * index + 1 && child <= given; ++child)
                ring(helpers[child]);
            p.job.load(std::memory_order_acquire)(*h->record, index);
            if (p.busy.value.fetch_sub(1, std::memory_order_acq_rel) == 1) p.busy.notify();
            continue;
        }
        h->bell.waitWhile(bell);
    }
}

// A record as a new searcher has it: all zero but its thread's index (made
// in place: it is too large for a stack). Null when its memory cannot be had.
StrongSearcher* newRecord(int thread) {
    auto* s = new (std::nothrow) StrongSearcher();
    if (s) s->thread = thread;
    return s;
}

// Ends helpers from .. to - 1 (up to the first missing one) and frees them.
void endHelpers(int from, int to) {
    Pool& p = pool();
    p.endFrom.store(from, std::memory_order_release);
    for (int i = from; i < to && helpers[i]; ++i) ring(helpers[i]);
    for (int i = from; i < to && helpers[i]; ++i) {
        helpers[i]->thread.join();
        delete helpers[i]->record;
        delete helpers[i];
        helpers[i] = nullptr;
    }
    p.endFrom.store(maxSearchThreads, std::memory_order_release);
}

// Makes helper i, waiting for the next start; false when its record, its
// thread or their memory cannot be had.
bool makeHelper(int i) {
    StrongSearcher* record = newRecord(i);
    Helper* h = record ? new (std::nothrow) Helper{} : nullptr;
    if (!h) {
        delete record;
        return false;
    }
    h->record = record;
    h->taken.store(startOf(pool().current.load(std::memory_order_acquire)),
                   std::memory_order_release);
    bool started = true;
    try {
        h->thread = std::thread(helperLoop, h, i);
    } catch (const std::system_error&) {
        started = false;
    } catch (const std::bad_alloc&) {
        started = false;
    }
    if (!started) {
        delete h;
        delete record;
        return false;
    }
    h->ready.waitWhile(false);
    helpers[i] = h;
    return true;
}

}  // namespace

int strongThreadCount() { return threadCount; }

bool strongSetThreads(int count) {
    count = count < 1 ? 1 : count > threadsOffered() ? threadsOffered() : count;
    strongWaitHelpers();
    if (count < threadCount) {
        endHelpers(count, threadCount);
    } else {
        for (int i = threadCount; i < count; ++i) {
            if (makeHelper(i)) continue;
            // Refused: the ones made for it end; the count stays.
            endHelpers(threadCount, i);
            return false;
        }
    }
    threadCount = count;
    if (searchHelpers > threadCount - 1) searchHelpers = threadCount - 1;
    return true;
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
    for (int i = 1; i <= searchHelpers; ++i)
        sum += helpers[i]->record->publishedNodes.load(std::memory_order_relaxed);
    return sum;
}

std::uint64_t strongTableHitsOfAllThreads() {
    std::uint64_t sum = strongSearcherOf(0).tableHits;
    for (int i = 1; i <= searchHelpers; ++i)
        sum += helpers[i]->record->publishedTableHits.load(std::memory_order_relaxed);
    return sum;
}

void strongStartHelpers(StrongJob job, int count) {
    strongWaitHelpers();
    searchHelpers = count < threadCount - 1 ? count : threadCount - 1;
    if (searchHelpers < 1) {
        searchHelpers = 0;
        return;
    }
    Pool& p = pool();
    p.job.store(job, std::memory_order_release);

    p.busy.value.store(searchHelpers, std::memory_order_release);
    const unsigned next = startOf(p.current.load(std::memory_order_acquire)) + 1;
    p.current.store(std::uint64_t{next} << 32 | static_cast<std::uint32_t>(searchHelpers),
                    std::memory_order_release);
    ring(helpers[1]);
}

void strongWaitHelpers() {
    Pool& p = pool();
    // Told to stop, the helpers end within microseconds: the main thread
    // waits for them awake for a while, so that on a busy machine its answer
    // does not wait for a scheduler's tick to wake it; then it sleeps.
    const auto awake = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (p.busy.value.load(std::memory_order_acquire) != 0 &&
           std::chrono::steady_clock::now() < awake)
        std::this_thread::yield();
    for (int b; (b = p.busy.value.load(std::memory_order_acquire)) != 0;) p.busy.waitWhile(b);
}

void strongStopHelpers() {
    Pool& p = pool();
    const unsigned start = startOf(p.current.load(std::memory_order_acquire));
    for (int i = 1; i <= searchHelpers; ++i) {
        unsigned last = helpers[i]->taken.load(std::memory_order_acquire);
        if (last != start &&
            helpers[i]->taken.compare_exchange_strong(last, start, std::memory_order_acq_rel))
            p.busy.value.fetch_sub(1, std::memory_order_acq_rel);
    }
}
