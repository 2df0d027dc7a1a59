// shell/input.cpp: the engine's own buffer over standard input. Every byte
// the engine has read from the system but not yet consumed sits here, so the
// poll during a search sees it as waiting input; nothing hides in stdio.
#include "shell/input.h"

#include <cstring>

#include "protocol/text.h"
#include "shell/stdin.h"

namespace {

// Room for one whole line of maxLineLength and what follows it in a read.
constexpr int bufferSize = maxLineLength + 1 + 65536;
char buffer[bufferSize];
int head = 0;        // first unconsumed byte
int tail = 0;        // one past the last byte read
bool ended = false;  // the input reported its end or an error
InputSource source = {stdinRead, stdinWaiting};

// Moves the unconsumed bytes to the front, so that a read has room.
void compact() {
    if (head == 0) return;
    std::memmove(buffer, buffer + head, static_cast<std::size_t>(tail - head));
    tail -= head;
    head = 0;
}

// Reads into the free end of the buffer (blocking when nothing waits).
// Returns the bytes read, 0 when the buffer is full, -1 once the input has
// ended (never reads after that).
int readIntoBuffer() {
    if (ended) return -1;
    compact();
    if (tail == bufferSize) return 0;
    const long n = source.read(buffer + tail, bufferSize - tail);
    if (n > 0) {
        tail += static_cast<int>(n);
        return static_cast<int>(n);
    }
    ended = true;
    return -1;
}

// Length of the first buffered line with its line end; 0 when it is not
// whole yet, lineTooLong when it is longer than maxLineLength.
int firstLineLength() {
    const int avail = tail - head;
    const int scan = avail < maxLineLength ? avail : maxLineLength;
    const void* nl = std::memchr(buffer + head, '\n', static_cast<std::size_t>(scan));
    if (nl) return static_cast<int>(static_cast<const char*>(nl) - (buffer + head)) + 1;
    if (avail >= maxLineLength) return lineTooLong;
    if (ended) return avail;
    return 0;
}

// Bytes of the line end of the n-byte line at text: 2 for "\r\n" (as
// Windows GUIs send), 1 for "\n", 0 for a last line without one.
int lineEndLength(const char* text, int n) {
    if (text[n - 1] != '\n') return 0;
    return n >= 2 && text[n - 2] == '\r' ? 2 : 1;
}

// Drops the first line up to and including its line end, reading as far as
// needed (an overlong line may be much longer than the buffer).
void dropLine() {
    for (;;) {
        const void* nl = std::memchr(buffer + head, '\n', static_cast<std::size_t>(tail - head));
        if (nl) {
            head = static_cast<int>(static_cast<const char*>(nl) - buffer) + 1;
            return;
        }
        head = tail;
        if (readIntoBuffer() < 0) return;
    }
}

}  // namespace

int inputWaiting() {
    if (tail > head) return tail - head;
    if (ended) return 1;
    return source.waiting() > 0 ? 1 : 0;
}

int readLine(char* buf, int size) {
    if (size <= maxLineLength) return -1;
    for (;;) {
        const int n = firstLineLength();
        if (n == lineTooLong) {
            dropLine();
            return lineTooLong;
        }
        if (n > 0) {
            std::memcpy(buf, buffer + head, static_cast<std::size_t>(n));
            head += n;
            // A "\r\n" line end reads as "\n": the front ends then see one
            // kind of line whatever the GUI's system.
            int length = n;
            if (lineEndLength(buf, n) == 2) {
                --length;
                buf[length - 1] = '\n';
            }
            buf[length] = 0;
            return length;
        }
        if (ended) return -1;
        readIntoBuffer();
    }
}

int readWord(char* buf, int size) {
    for (;;) {
        while (head < tail && isWhite(buffer[head])) ++head;
        if (head < tail) break;
        if (readIntoBuffer() < 0) return -1;
    }
    int len = 0;
    for (;;) {
        while (head < tail && !isWhite(buffer[head])) {
            if (len < size - 1) buf[len++] = buffer[head];
            ++head;
        }
        if (head < tail || readIntoBuffer() < 0) break;
    }
    if (size > 0) buf[len] = 0;
    return len;
}

void waitForLine() {
    while (firstLineLength() == 0 && readIntoBuffer() >= 0) {
    }
}

int fillWaiting() {
    if (ended) return -1;
    if (source.waiting() <= 0) return 0;
    // Input waits, so the read returns at once; a full buffer waits for the
    // search loop to consume first.
    return readIntoBuffer();
}

const char* peekLine(int& length) {
    const int n = firstLineLength();
    if (n == 0) return nullptr;
    if (n == lineTooLong) {
        length = lineTooLong;
        return buffer + head;
    }
    length = n - lineEndLength(buffer + head, n);
    return buffer + head;
}

void skipLine() {
    const int n = firstLineLength();
    if (n > 0) head += n;
}

void setInputSource(const InputSource& s) {
    source = s;
    head = tail = 0;
    ended = false;
}
