// shell/system_windows.cpp: the search's clock, table memory, file reading
// and thread priority on Windows (search/system.h).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "search/system.h"

#include <malloc.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

// Counts per second of the performance counter; fixed while Windows runs.
LONGLONG counterFrequency() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}
const LONGLONG frequency = counterFrequency();

}  // namespace

double monotonicMs() {
    // The performance counter, not the C++ library's steady_clock: under
    // MinGW's win32 thread model that clock is the time of day, which steps
    // by the system tick (15.6 ms by default) and jumps when the clock is set.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG c = now.QuadPart;
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return static_cast<double>(c / frequency * 1000 + c % frequency * 1000 / frequency);
}

std::int64_t physicalMemoryBytes() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return INT64_MAX;
    return static_cast<std::int64_t>(status.ullTotalPhys);
}

// Large pages need a privilege that Windows grants no program by default, so
// the table takes ordinary pages.
void* allocateTableMemory(std::size_t bytes) { return _aligned_malloc(bytes, tableAlignment); }

void releaseTableMemory(void* memory) { _aligned_free(memory); }

void zeroTableMemory(void* memory, std::size_t bytes) { std::memset(memory, 0, bytes); }

FileRead readRegularFile(const char* path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                         std::uint64_t& size) {
    size = 0;
    // A directory is not opened at all (CreateFile would refuse it as if it
    // were missing).
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileRead::notRegular;
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileRead::cannotOpen;
    FileRead result = FileRead::ok;
    LARGE_INTEGER length{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
        result = FileRead::notRegular;
    } else if (!GetFileSizeEx(file, &length)) {
        result = FileRead::cannotRead;
    } else if (static_cast<std::uint64_t>(length.QuadPart) > maxBytes) {
        size = static_cast<std::uint64_t>(length.QuadPart);
        result = FileRead::tooLong;
    } else {
        bytes.assign(static_cast<std::size_t>(length.QuadPart) + 1, 0);
        std::size_t got = 0;
        while (got < bytes.size()) {
            DWORD n = 0;
            if (!ReadFile(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n,
                          nullptr)) {
                result = FileRead::cannotRead;
                break;
            }
            if (n == 0) break;
            got += n;
        }
        size = got;
        if (result == FileRead::ok && got > maxBytes) result = FileRead::tooLong;
        bytes.resize(got < maxBytes ? got : maxBytes);
    }
    CloseHandle(file);
    return result;
}

void lowerThreadPriority() {
    // A thread below normal runs on a core that no normal one wants.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}
