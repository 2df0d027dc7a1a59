// shell/stdin_posix.cpp: standard input on POSIX systems: descriptor 0,
// asked with poll(2) and FIONREAD.
#include "shell/stdin.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

// POSIX streams have no text mode: nothing to change.
void binaryStreams() {}

void stdioStart() {
    binaryStreams();
    // Input has its own buffer (shell/input), so stdio never holds any of it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
}

long stdinRead(char* buf, long size) {
    for (;;) {
        const ssize_t n = read(0, buf, static_cast<std::size_t>(size));
        if (n > 0) return static_cast<long>(n);
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by the parent: wait for it.
            pollfd p{0, POLLIN, 0};
            if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return 0;
    }
}

long stdinWaiting() {
    pollfd p{0, POLLIN, 0};
    const int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? 0 : 1;
    if (r == 0) return 0;
    if (p.revents & (POLLERR | POLLNVAL)) return 1;
    int count = 0;
    if (ioctl(0, FIONREAD, &count) < 0 || count <= 0) return 1;  // end of input
    return count;
}
