// The strong style's threads in process: the shared table under writes from
// several threads at once, and the helper threads' hand-over of a job.
// (Through the binary: threads_test_uci.cpp.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "board/fen.h"
#include "board/tables.h"
#include "in_process_engine.h"
#include "protocol/session.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/tt.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "strong/tt.h"

namespace {

// What the table must give back for key: every field a function of it, so
// that a field of another position's entry shows.
struct Expected {
    int score, eval, depth;
    Move move;
};
Expected expectedOf(std::uint64_t key) {
    const auto k = static_cast<int>(key & 0xffff);
    // A move from a1 + k % 8 to a8 - k % 8 on the mailbox (pack keeps it).
    const Square from = squareOf(k % 8, 0), to = squareOf(7 - k % 8, 7);
    return {k - 30000, 29000 - k, k % 50, static_cast<Move>((from << 8) | to)};
}

class Table : public testing::Test {
protected:
    void SetUp() override {
        startEngineInProcess();
        strongTTClear();
    }
};

// Stores the expected entries of keys; their bucket.
StrongTTBucket* storeAll(const std::vector<std::uint64_t>& keys) {
    StrongTTSlot slot{};
    for (std::uint64_t key : keys) {
        const Expected e = expectedOf(key);
        EXPECT_FALSE(strongTTProbe(key, slot));
        strongTTStore(slot, key, e.score, e.eval, boundExact, e.depth, e.move, false);
    }
    return slot.bucket;
}

TEST_F(Table, ATornBucketReadsAsEmpty) {
    // Two fillings of one bucket, three positions each; a bucket with some
    // words of one and some of the other is what two threads storing at
    // once can leave behind.
    const std::vector<std::uint64_t> a = {0x1234000000000011ULL, 0x1234000000000012ULL,
                                          0x1234000000000013ULL};
    const std::vector<std::uint64_t> b = {0x1234000000000021ULL, 0x1234000000000022ULL,
                                          0x1234000000000023ULL};
    StrongTTBucket* bucket = storeAll(a);
    ASSERT_NE(bucket, nullptr);
    std::uint64_t withA[4], withB[4];
    for (int i = 0; i < 4; ++i) withA[i] = bucket->word[i].load();
    strongTTClear();
    ASSERT_EQ(storeAll(b), bucket);
    for (int i = 0; i < 4; ++i) withB[i] = bucket->word[i].load();

    StrongTTSlot slot;
    for (int mask = 0; mask < 16; ++mask) {
        for (int i = 0; i < 4; ++i) bucket->word[i].store((mask >> i & 1) ? withB[i] : withA[i]);
        // Whole, each filling gives back its own entries; torn, none.
        for (std::uint64_t key : a) {
            const bool hit = strongTTProbe(key, slot);
            EXPECT_EQ(hit, mask == 0) << "words from b: " << mask;
            if (hit) {
                EXPECT_EQ(slot.entry.eval, expectedOf(key).eval);
            }
        }
        for (std::uint64_t key : b) EXPECT_EQ(strongTTProbe(key, slot), mask == 15) << mask;
    }
    // A store into a torn bucket starts it afresh.
    for (int i = 0; i < 4; ++i) bucket->word[i].store(i < 2 ? withA[i] : withB[i]);
    const Expected e = expectedOf(b[0]);
    ASSERT_FALSE(strongTTProbe(b[0], slot));
    strongTTStore(slot, b[0], e.score, e.eval, boundLower, e.depth, e.move, true);
    ASSERT_TRUE(strongTTProbe(b[0], slot));
    EXPECT_EQ(slot.entry.eval, e.eval);
    EXPECT_FALSE(strongTTProbe(a[0], slot));
}

TEST_F(Table, ThreadsStoringAndProbingAtOnceReadOnlyWholeEntries) {
    // Eight threads on 48 positions in four buckets: entries are replaced
    // and buckets written by several threads at once all the time. A hit
    // must be the position's own entry, whole: without the bucket check a
    // run reads dozens of torn entries; with it one torn bucket in 65,536
    // passes (a 16-bit check), so a run may read one, almost never three.
    std::vector<std::uint64_t> keys;
    for (std::uint64_t high = 0; high < 4; ++high)
        for (std::uint64_t low = 1; low <= 12; ++low)
            keys.push_back((high << 62) | (high * 12 + low));
    std::atomic<long> hits{0}, wrong{0};
    auto work = [&](int seed) {
        std::uint64_t r = 0x9E3779B97F4A7C15ULL * (seed + 1);
        for (int n = 0; n < 200000; ++n) {
            r ^= r << 13, r ^= r >> 7, r ^= r << 17;
            const std::uint64_t key = keys[r % keys.size()];
            const Expected e = expectedOf(key);
            StrongTTSlot slot;
            if (strongTTProbe(key, slot)) {
                ++hits;
                const StrongTTEntry& t = slot.entry;
                if (t.score != e.score || t.eval != e.eval || strongTTDepth(t) != e.depth ||
                    t.move != strongPackMove(e.move))
                    ++wrong;
            }
            strongTTStore(slot, key, e.score, e.eval, boundExact, e.depth, e.move, false);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
    EXPECT_GT(hits.load(), 0);
    EXPECT_LE(wrong.load(), 2) << "of " << hits.load() << " hits";
}

// What the helpers' jobs saw, by helper index.
std::atomic<int> runs[maxSearchThreads];
std::atomic<StrongSearcher*> recordSeen[maxSearchThreads];
std::atomic<bool> stopJob{false};

void countingJob(StrongSearcher& s, int index) {
    recordSeen[index] = &s;
    ++runs[index];
}
void waitingJob(StrongSearcher&, int index) {
    while (!stopJob.load()) std::this_thread::yield();
    ++runs[index];
}

class Helpers : public testing::Test {
protected:
    void SetUp() override {
        for (auto& r : runs) r = 0;
        for (auto& r : recordSeen) r = nullptr;
        stopJob = false;
    }
    void TearDown() override { strongSetThreads(1); }
};

TEST_F(Helpers, EachHelperRunsEachJobOnceWithItsOwnRecord) {
    strongSetThreads(4);
    ASSERT_EQ(strongThreadCount(), 4);
    for (int search = 0; search < 200; ++search) {
        strongStartHelpers(countingJob);
        strongWaitHelpers();
    }
    std::set<StrongSearcher*> records{&strongSearcherOf(0)};
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(runs[i].load(), 200) << "helper " << i;
        EXPECT_EQ(recordSeen[i].load(), &strongSearcherOf(i));
        records.insert(recordSeen[i].load());
    }
    EXPECT_EQ(records.size(), 4u);
    EXPECT_EQ(runs[0].load() + runs[4].load(), 0);

    // Fewer helpers, then more: the ones kept keep their records.
    StrongSearcher* first = &strongSearcherOf(1);
    strongSetThreads(2);
    strongStartHelpers(countingJob);
    strongWaitHelpers();
    EXPECT_EQ(runs[1].load(), 201);
    EXPECT_EQ(runs[2].load() + runs[3].load(), 400);
    strongSetThreads(8);
    EXPECT_EQ(&strongSearcherOf(1), first);
    strongStartHelpers(countingJob);
    strongWaitHelpers();
    for (int i = 1; i < 8; ++i) EXPECT_GT(runs[i].load(), 0) << "helper " << i;
    // At least the main thread (the most is the option's range, tested
    // through the binary).
    strongSetThreads(0);
    EXPECT_EQ(strongThreadCount(), 1);
}

TEST_F(Helpers, AJobEndsWhenTheMainThreadSaysSoAndTheEndJoinsEveryHelper) {
    strongSetThreads(8);
    strongStartHelpers(waitingJob);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(runs[i].load(), 0) << "helper " << i;
    stopJob = true;
    strongWaitHelpers();
    for (int i = 1; i < 8; ++i) EXPECT_EQ(runs[i].load(), 1) << "helper " << i;

    // The end of the process waits for a job told to stop.
    stopJob = false;
    strongStartHelpers(waitingJob);
    stopJob = true;
    strongEndThreads();
    EXPECT_EQ(strongThreadCount(), 1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(runs[i].load(), 2) << "helper " << i;
}

TEST_F(Helpers, AStopSkipsTheHelpersThatHaveNotBegunAndTheyNeverRunItLate) {
    // Stopped at once, most starts are skipped by most helpers; a skipped
    // one is not run afterwards, and the next start reaches every helper.
    strongSetThreads(8);
    constexpr int starts = 500;
    for (int search = 0; search < starts; ++search) {
        strongStartHelpers(countingJob);
        strongStopHelpers();
    }
    strongWaitHelpers();  // the ones that began the last start finish it
    int seen[8];
    for (int i = 1; i < 8; ++i) seen[i] = runs[i].load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(runs[i].load(), seen[i]) << "helper " << i;
        EXPECT_LE(seen[i], starts) << "helper " << i;
    }
    strongStartHelpers(countingJob);
    strongWaitHelpers();
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(runs[i].load(), seen[i] + 1) << "helper " << i;
        EXPECT_EQ(recordSeen[i].load(), &strongSearcherOf(i));
    }
    // A start given to none (a search of the main thread alone) runs nothing.
    strongStartHelpers(countingJob, 0);
    strongStopHelpers();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(runs[i].load(), seen[i] + 1) << "helper " << i;
}

TEST_F(Helpers, TheNodeLimitAndTheCountAreOfEveryThread) {
    // A strong search of the start position limited to 300000 nodes at 4
    // threads: the count that stops it and that it reports is the sum.
    startEngineInProcess();
    strongResetSearchState();
    resetLimits();
    limits.post = 0;
    searchStyle = styleStrong;
    strongSetThreads(4);
    ASSERT_TRUE(readFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    limits.nodes = 300000;
    setSearchTimes(SearchStart::go);
    strongThink();
    const long long all = strongSearchedNodes();
    const auto own = static_cast<long long>(strongSearcherOf(0).nodes);
    // The main thread looks at the sum every 2048 of its nodes (the helpers
    // search about as many meanwhile, more when the machine is busy), a
    // helper's published count lags by up to 1024, and the threads unwind
    // after the stop: the sum passes the limit by some thousands, far from
    // the four times it would reach if only the main thread's nodes counted.
    EXPECT_GE(all, 300000);
    EXPECT_LT(all, 300000 * 5 / 4);
    EXPECT_LT(own, 300000 * 3 / 4) << "the helpers searched little";
    long long sum = own;
    for (int i = 1; i < 4; ++i) sum += static_cast<long long>(strongSearcherOf(i).nodes);
    EXPECT_EQ(all, sum) << "once the helpers are done, every node is counted";
    EXPECT_NE(searchState.bestMove.move, 0u);
    searchStyle = styleClassic;
}

}  // namespace
