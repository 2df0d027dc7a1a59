// shell/system_posix.cpp: the search's clock, table memory and thread
// priority on POSIX systems (search/system.h).
#include "search/system.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void zeroTableMemory(void* memory, std::size_t bytes) {
    // The table starts on a page (tableAlignment); the part of a page at its
    // end, and anything madvise refuses, is written.
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t page = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 0;
    std::size_t given = page ? bytes / page * page : 0;
    if (given && madvise(memory, given, MADV_DONTNEED) != 0) given = 0;
    std::memset(static_cast<char*>(memory) + given, 0, bytes - given);
}

void lowerThreadPriority() {
#ifdef __linux__
    // Linux keeps a nice value for each thread; raising one's own needs no
    // privilege. As a batch thread it does not take a core from the thread
    // there when it wakes; at nice 5 it has a third of the share of a thread
    // at 0 on a core both want. (At the lowest, 19, a busy machine's other
    // programs would leave it next to nothing.)
    const sched_param none{};
    sched_setscheduler(0, SCHED_BATCH, &none);
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
#endif
}
