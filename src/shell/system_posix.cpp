// shell/system_posix.cpp: the search's clock, table memory, file reading
// and thread priority on POSIX systems (search/system.h).
#include "search/system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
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
    char* const table = static_cast<char*>(memory);
    std::size_t given = 0;
#ifdef __linux__
    // Linux documents that whole pages of private memory handed back by
    // MADV_DONTNEED read as zero when next touched: a table of any size is
    // cleared at once. Other systems (and C libraries whose madvise is a stub
    // that reports success, as WebAssembly's) get the bytes written. The
    // table starts on a page (tableAlignment); the part of a page at its end,
    // and anything madvise refuses, is written.
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t page = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 0;
    given = page ? bytes / page * page : 0;
    if (given && madvise(memory, given, MADV_DONTNEED) != 0) given = 0;
    // Still not zero where it was handed back: written after all.
    if (given && (table[0] != 0 || table[given - 1] != 0)) given = 0;
#endif
    std::memset(table + given, 0, bytes - given);
}

FileRead readRegularFile(const char* path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                         std::uint64_t& size) {
    // Opening without waiting (a pipe without a writer would block an
    // ordinary open), then asking the open file what it is.
    size = 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::cannotOpen;
    struct stat st {};
    FileRead result = FileRead::ok;
    if (::fstat(fd, &st) != 0) {
        result = FileRead::cannotRead;
    } else if (!S_ISREG(st.st_mode)) {
        result = FileRead::notRegular;
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        size = static_cast<std::uint64_t>(st.st_size);
        result = FileRead::tooLong;
    } else {
        // A regular file read to its end, at most maxBytes and one more, so
        // that one which grew since fstat is noticed.
        bytes.assign(static_cast<std::size_t>(st.st_size) + 1, 0);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                result = FileRead::cannotRead;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        size = got;
        if (result == FileRead::ok && got > maxBytes) result = FileRead::tooLong;
        bytes.resize(got < maxBytes ? got : maxBytes);
    }
    ::close(fd);
    return result;
}

void lowerThreadPriority() {
#ifdef __linux__
    // Linux keeps a nice value for each thread; raising one's own needs no
    // privilege. As a batch thread it does not take a core from the thread
    // there when it wakes; 5 above the main thread's nice value it has a
    // third of its share of a core both want. (At the lowest, 19, a busy
    // machine's other programs would leave it next to nothing.) Counted from
    // the thread's own value, so that an engine started under nice (by root,
    // who could lower it) never gives its helpers more than its main thread.
    const sched_param none{};
    sched_setscheduler(0, SCHED_BATCH, &none);
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0) setpriority(PRIO_PROCESS, self, nice + 5 < 19 ? nice + 5 : 19);
#endif
}
