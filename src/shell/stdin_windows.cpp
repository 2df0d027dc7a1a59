// shell/stdin_windows.cpp: standard input and output on Windows.
//
// The GUI's standard input is a pipe; started by hand the engine reads a
// console, and it may read a file. No one call asks all of them without
// blocking whether bytes wait, and PeekNamedPipe, the pipe's own, fails under
// Wine on a pipe that a Linux process hands over. So a reader thread does the
// blocking reads into a queue of its own, and the engine asks and takes from
// that queue. The thread touches nothing but the queue, and the queue only
// under its lock: the rest of the engine stays single-threaded, and what the
// poll sees waiting is exactly what a read then returns without blocking.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "shell/stdin.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What the reader thread has read and the engine not yet taken: a ring of
// queueSize bytes from first on. first, count and ended change only under
// lock; only the engine takes bytes and only the thread adds them.
constexpr long queueSize = 1 << 16;
char queue[queueSize];
long first = 0;      // oldest queued byte
long count = 0;      // bytes queued
bool ended = false;  // the input has ended or broken: nothing more comes
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE arrived = CONDITION_VARIABLE_INIT;  // bytes came, or the end
CONDITION_VARIABLE taken = CONDITION_VARIABLE_INIT;    // the engine made room

// The thread's own buffer for ReadFile, which blocks outside the lock.
char chunk[queueSize];

// Appends n bytes of chunk to the queue, which has room for them. Under lock.
void enqueue(long n) {
    const long at = (first + count) % queueSize;
    const long part = n < queueSize - at ? n : queueSize - at;
    std::memcpy(queue + at, chunk, static_cast<std::size_t>(part));
    std::memcpy(queue, chunk + part, static_cast<std::size_t>(n - part));
    count += n;
}

// Takes up to size bytes from the front of the queue into buf. Under lock.
long dequeue(char* buf, long size) {
    const long n = count < size ? count : size;
    const long part = n < queueSize - first ? n : queueSize - first;
    std::memcpy(buf, queue + first, static_cast<std::size_t>(part));
    std::memcpy(buf + part, queue, static_cast<std::size_t>(n - part));
    first = (first + n) % queueSize;
    count -= n;
    return n;
}

DWORD WINAPI readerThread(void*) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = GetFileType(in);
    const bool pipe = type == FILE_TYPE_PIPE;
    // A console read takes its buffer from a small heap it shares with the
    // process's other console calls, and a large read can fail there; the
    // rest of a longer typed line comes with the next read.
    const long most = type == FILE_TYPE_CHAR ? 4096 : queueSize;
    for (;;) {
        // 1. Wait for room: a GUI that writes faster than the engine reads
        // then waits on its full pipe, as on Linux.
        AcquireSRWLockExclusive(&lock);
        while (count == queueSize) SleepConditionVariableSRW(&taken, &lock, INFINITE, 0);
        const long room = queueSize - count < most ? queueSize - count : most;
        ReleaseSRWLockExclusive(&lock);

        // 2. Block until bytes come; meanwhile the engine can only take from
        // the queue, so the room stays.
        DWORD n = 0;
        const BOOL ok = ReadFile(in, chunk, static_cast<DWORD>(room), &n, nullptr);
        // A console or a file has ended when it reads 0 bytes. A pipe reads 0
        // bytes for an empty write too, and ends with ERROR_BROKEN_PIPE on
        // Windows, but with 0 bytes under Wine when a Linux process holds its
        // other end; PeekNamedPipe answers on a pipe still open (under Wine
        // it fails on such a pipe).
        if (ok && n == 0 && pipe && PeekNamedPipe(in, nullptr, 0, nullptr, nullptr, nullptr)) {
            continue;
        }

        // 3. Queue them, or mark the end, and wake a waiting read.
        const bool end = !ok || n == 0;
        AcquireSRWLockExclusive(&lock);
        if (end) {
            ended = true;
        } else {
            enqueue(static_cast<long>(n));
        }
        ReleaseSRWLockExclusive(&lock);
        WakeConditionVariable(&arrived);
        if (end) break;
    }
    // The thread never returns: under Wine a thread that ends while the
    // engine exits (its input ends as it quits) now and then gets the whole
    // process killed instead of ending with status 0. Waiting here, it ends
    // with the process.
    for (;;) Sleep(INFINITE);
}

// Starts the reader on the first question to the input. Without a thread
// the input counts as broken, which ends the engine as the end of input does.
void startReader() {
    static bool started = false;
    if (started) return;
    started = true;
    const HANDLE thread = CreateThread(nullptr, 0, readerThread, nullptr, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
    } else {
        ended = true;
    }
}

}  // namespace

void binaryStreams() {
    // In text mode the C library would turn each "\n" into "\r\n". Windows
    // GUIs read either line end, and the protocol tests then compare the same
    // bytes as on Linux. (Standard input is read from its handle, past the C
    // library.)
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _fmode = _O_BINARY;
}

void stdioStart() {
    binaryStreams();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A write to a GUI that has gone away fails without a signal on Windows:
    // nothing to ignore.
}

long stdinRead(char* buf, long size) {
    startReader();
    AcquireSRWLockExclusive(&lock);
    while (count == 0 && !ended) SleepConditionVariableSRW(&arrived, &lock, INFINITE, 0);
    const long n = dequeue(buf, size);
    ReleaseSRWLockExclusive(&lock);
    if (n > 0) WakeConditionVariable(&taken);
    return n;
}

long stdinWaiting() {
    startReader();
    AcquireSRWLockShared(&lock);
    const long n = count > 0 ? count : (ended ? 1 : 0);
    ReleaseSRWLockShared(&lock);
    return n;
}
