// tt.cpp: allocation and clearing of the transposition table.
#include "search/tt.h"

#include <climits>
#include <cstdio>

#include "search/system.h"

int numelem = 16;
HashEntry* thash = nullptr;
unsigned __int128 slotMultiplier = 0;
std::int64_t tableByteLimit = 0;

namespace {
// Entries of the table thash points to (numelem may hold MB meanwhile).
int allocatedEntries = 0;

void setEntryCount(int count) {
    numelem = allocatedEntries = count;
    slotMultiplier = ~static_cast<unsigned __int128>(0) / static_cast<std::uint64_t>(count) + 1;
}

// A table of count entries, or null when it cannot be had.
HashEntry* allocateTable(std::int64_t count) {
    if (count < 1 || count > INT_MAX) return nullptr;
    std::int64_t bytes = count * static_cast<std::int64_t>(sizeof(HashEntry));
    if (bytes > physicalMemoryBytes() / 2 || (tableByteLimit > 0 && bytes > tableByteLimit)) {
        return nullptr;
    }
    return static_cast<HashEntry*>(allocateTableMemory(static_cast<std::size_t>(bytes)));
}

// Not even 1 MB to be had: a single slot keeps the search working.
HashEntry lastResort;

void releaseTable() {
    if (thash != &lastResort) releaseTableMemory(thash);
    thash = nullptr;
    allocatedEntries = 0;
}

// Whether initHash writes what it does (the protocol's lines); tarn-tool's
// table is silent. Written by initHash alone.
bool reporting = true;

void install(HashEntry* table, std::int64_t count) {
    releaseTable();
    thash = table;
    setEntryCount(static_cast<int>(count));
    if (reporting)
        std::printf("\nHash size %g kB\n", static_cast<double>(count * sizeof(HashEntry)) / 1000.0);
    clearHash();
}
}  // namespace

bool initHash(bool report) {
    reporting = report;
    std::int64_t megabytes = numelem;
    std::int64_t count = megabytes * 1000000 / static_cast<std::int64_t>(sizeof(HashEntry));
    if (reporting) std::printf("\nnumelem = %lld", static_cast<long long>(count));
    if (HashEntry* table = allocateTable(count)) {
        install(table, count);
        return true;
    }
    if (reporting) std::printf("\nerror assigning thash\n");
    if (thash) {
        numelem = allocatedEntries;  // the multiplier still fits it
        return false;
    }
    // No table to keep: the largest size that can be had, halving from the
    // one asked for, at most a quarter of the physical memory (the rest of
    // the machine needs some too).
    std::int64_t mb = megabytes < 2 ? 2 : megabytes;
    std::int64_t quarterMb = physicalMemoryBytes() / 4000000;
    if (mb > quarterMb) mb = 2 * quarterMb;
    for (mb /= 2; mb >= 1; mb /= 2) {
        count = mb * 1000000 / static_cast<std::int64_t>(sizeof(HashEntry));
        if (HashEntry* table = allocateTable(count)) {
            if (reporting) std::printf("\nnumelem = %lld", static_cast<long long>(count));
            install(table, count);
            return false;
        }
    }
    thash = &lastResort;
    setEntryCount(1);
    clearHash();
    return false;
}

int hashClears = 0;

void clearHash() {
    ++hashClears;
    zeroHashMemory();
}

void zeroHashMemory() {
    if (thash)
        zeroTableMemory(thash, static_cast<std::size_t>(allocatedEntries) * sizeof(HashEntry));
}

std::int64_t hashMegabytes() {
    const std::int64_t bytes =
        static_cast<std::int64_t>(allocatedEntries) * static_cast<std::int64_t>(sizeof(HashEntry));
    return (bytes + 500000) / 1000000;
}

void freeHash() { releaseTable(); }

int hashFullPermille() {
    const int sample = allocatedEntries < 1000 ? allocatedEntries : 1000;
    int used = 0;
    for (int i = 0; i < sample; ++i) used += thash[i].flag != 0;
    return sample > 0 ? used * 1000 / sample : 0;
}
