// shell/input.cpp: the engine's own buffer over descriptor 0. Every byte the
// engine has read from the descriptor but not yet consumed sits here, so the
// poll during a search sees it as waiting input; nothing hides in stdio.
#include "shell/input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Room for one whole line of maxLineLength and what follows it in a read.
constexpr int bufferSize = 2 * (maxLineLength + 1);
char buffer[bufferSize];
int head = 0;        // first unconsumed byte
int tail = 0;        // one past the last byte read
bool ended = false;  // the descriptor reported end of input or an error

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Moves the unconsumed bytes to the front, so that a read has room.
void compact() {
    if (head == 0) return;
    std::memmove(buffer, buffer + head, static_cast<std::size_t>(tail - head));
    tail -= head;
    head = 0;
}

// Blocks until more bytes have arrived. Returns their number, 0 when the
// buffer is full, -1 once the input has ended (never reads after that).
int readMore() {
    if (ended) return -1;
    compact();
    if (tail == bufferSize) return 0;
    for (;;) {
        ssize_t n = read(0, buffer + tail, static_cast<std::size_t>(bufferSize - tail));
        if (n > 0) {
            tail += static_cast<int>(n);
            return static_cast<int>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by the parent: wait for it.
            pollfd p{0, POLLIN, 0};
            if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        ended = true;
        return -1;
    }
}

// Bytes waiting on the descriptor itself; 1 when it has ended or broken.
int descriptorWaiting() {
    pollfd p{0, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? 0 : 1;
    if (r == 0) return 0;
    if (p.revents & (POLLERR | POLLNVAL)) return 1;
    int count = 0;
    if (ioctl(0, FIONREAD, &count) < 0 || count <= 0) return 1;  // end of input
    return count;
}

// Length of the first buffered line with its line end, or 0 when none is
// whole yet (see peekLine).
int wholeLineLength() {
    int avail = tail - head;
    int scan = avail < maxLineLength ? avail : maxLineLength;
    const void* nl = std::memchr(buffer + head, '\n', static_cast<std::size_t>(scan));
    if (nl) return static_cast<int>(static_cast<const char*>(nl) - (buffer + head)) + 1;
    if (avail >= maxLineLength) return maxLineLength;
    if (ended) return avail;
    return 0;
}

}  // namespace

int inputWaiting() {
    if (tail > head) return tail - head;
    if (ended) return 1;
    return descriptorWaiting();
}

int readLine(char* buf, int size) {
    if (size < 2) return -1;
    int limit = size - 1 < maxLineLength ? size - 1 : maxLineLength;
    for (;;) {
        int avail = tail - head;
        int scan = avail < limit ? avail : limit;
        const void* nl = std::memchr(buffer + head, '\n', static_cast<std::size_t>(scan));
        int n = 0;
        if (nl)
            n = static_cast<int>(static_cast<const char*>(nl) - (buffer + head)) + 1;
        else if (avail >= limit)
            n = limit;
        else if (ended)
            n = avail;
        if (n > 0) {
            std::memcpy(buf, buffer + head, static_cast<std::size_t>(n));
            buf[n] = 0;
            head += n;
            return n;
        }
        if (ended) return -1;
        readMore();
    }
}

int readWord(char* buf, int size) {
    for (;;) {
        while (head < tail && isWhite(buffer[head])) ++head;
        if (head < tail) break;
        if (readMore() < 0) return -1;
    }
    // A word longer than the buffer is taken whole; only its start is kept.
    int len = 0;
    for (;;) {
        while (head < tail && !isWhite(buffer[head])) {
            if (len < size - 1) buf[len++] = buffer[head];
            ++head;
        }
        if (head < tail || readMore() < 0) break;
    }
    if (size > 0) buf[len] = 0;
    return len;
}

int fillWaiting() {
    if (ended) return -1;
    if (descriptorWaiting() == 0) return 0;
    compact();
    if (tail == bufferSize) return 0;  // full: the search loop consumes first
    // The descriptor is readable, so this read returns at once.
    ssize_t n = read(0, buffer + tail, static_cast<std::size_t>(bufferSize - tail));
    if (n > 0) {
        tail += static_cast<int>(n);
        return static_cast<int>(n);
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    ended = true;
    return -1;
}

const char* peekLine(int& length) {
    int n = wholeLineLength();
    if (n == 0) return nullptr;
    length = (buffer[head + n - 1] == '\n') ? n - 1 : n;
    return buffer + head;
}

void skipLine() { head += wholeLineLength(); }
