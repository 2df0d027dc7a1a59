// shell/system_posix.cpp: the search's clock and table memory on POSIX
// systems (search/system.h).
#include "search/system.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

double monotonicMs() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return INT64_MAX;
    return static_cast<std::int64_t>(pages) * pageSize;
}

void* allocateTableMemory(std::size_t bytes) {
    // Whole 2 MB pages: a probe then rarely misses the address-translation
    // cache as well as the data cache.
    const std::size_t rounded = (bytes + tableAlignment - 1) / tableAlignment * tableAlignment;
    void* memory = std::aligned_alloc(tableAlignment, rounded);
#ifdef MADV_HUGEPAGE
    if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void releaseTableMemory(void* memory) { std::free(memory); }
