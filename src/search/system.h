// search/system.h: what the search asks of the operating system: its clock,
// the memory of the transposition table, the files it reads (networks) and
// the priority of its threads. Implemented by the shell's
// system file of each system (shell/system_posix.cpp,
// shell/system_windows.cpp), so that search/ knows no system and includes
// no shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Milliseconds, whole, of a clock that never goes back (not the time of
// day); only differences matter.
double monotonicMs();

// Bytes of physical memory, or INT64_MAX when the system does not say.
std::int64_t physicalMemoryBytes();

// Memory for a table of bytes, aligned to tableAlignment, in the system's
// large pages where it offers them without privileges; its content is
// undefined. Null when it cannot be had. Released by releaseTableMemory.
constexpr std::size_t tableAlignment = 2 * 1024 * 1024;
void* allocateTableMemory(std::size_t bytes);
void releaseTableMemory(void* memory);
// Zeroes the first bytes of such memory. On Linux its whole pages go back to
// the system, which gives them again, zeroed, when they are next touched: a
// table of any size is cleared at once, and its memory is the machine's
// again until the search fills it. Elsewhere the bytes are written.
void zeroTableMemory(void* memory, std::size_t bytes);

// Reads the regular file at path whole when it holds at most maxBytes bytes,
// and nothing else: a directory, a device, a pipe (with or without a
// writer) or a socket is refused without a byte read and without waiting,
// and a longer file before any byte is read. bytes gets the content (and
// size its length, also when too long).
enum class FileRead { ok, cannotOpen, notRegular, tooLong, cannotRead };
FileRead readRegularFile(const char* path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                         std::uint64_t& size);

// Lowers the calling thread's scheduling priority below the process's other
// threads (a searcher that helps yields its core to the one that keeps the
// time). Where the system offers no such thing, nothing changes.
void lowerThreadPriority();
