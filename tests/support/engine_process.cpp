// tests/support/engine_process.cpp: child process with pipes, POSIX only.
#include "engine_process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#ifndef TARN_BINARY
// Runs the engine as a child process whose standard input and output are pipes, and lets a test
// talk to it under time limits. startEngine comes first: it forks and stores the process id and
// the parent's two pipe ends in EngineProcess, on which the other calls work. All output passes
// through readSome into the one buffer e.output, from which readUntil cuts pieces and finish takes
// the rest. finish comes last, because it reaps the child. A descriptor of -1 marks an end that is
// closed.
#define TARN_BINARY "tarn"
#endif

namespace {

long long nowMsSteady() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads what is available within waitMs; false at end of output.
bool readSome(EngineProcess& e, int waitMs) {
    if (e.fromEngine < 0) return false;
    pollfd p{e.fromEngine, POLLIN, 0};
    // True means only that the output is still open: a wait that ends without data returns it too,
    // so callers keep their own deadline.
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buf[65536];
    ssize_t n = read(e.fromEngine, buf, sizeof buf);
    if (n <= 0) {
        close(e.fromEngine);
        e.fromEngine = -1;
        return false;
    }
    e.output.append(buf, static_cast<std::size_t>(n));
    return true;
}

// The scratch directories this test process made, removed when it ends.
struct ScratchDirs {
    std::vector<std::string> paths;
    ~ScratchDirs() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        for (const std::string& p : paths) std::filesystem::remove_all(p, ignored);
    }
};
// Destroyed at normal exit of the test process. A forked child leaves through exec or _exit, which
// skip this destructor, so it cannot delete its parent's directories.
ScratchDirs scratchDirs;

// The engine's command line (see startEngine).
std::vector<std::string> engineCommand(const std::string& binary) {
    if (!binary.empty()) return {binary};
    const char* given = std::getenv("TARN_ENGINE");
    if (!given || !*given) return {TARN_BINARY};
    std::vector<std::string> words;
    std::istringstream in(given);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

std::string makeScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so it needs this writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarn-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    // The fallback is not recorded in scratchDirs, or the current directory would be deleted at
    // exit.
    if (!made) return ".";
    scratchDirs.paths.emplace_back(made);
    return made;
}

bool startEngine(EngineProcess& e, const std::string& workDir, const std::string& binary) {
    // Otherwise writing to an engine that has died would kill the test process; ignored, write
    // fails and sendRaw returns.
    signal(SIGPIPE, SIG_IGN);
    e.workDir = workDir.empty() ? makeScratchDir() : workDir;
    // Made before the fork: the child only calls what is safe there.
    const std::vector<std::string> command = engineCommand(binary);
    std::vector<char*> argv;
    // These pointers borrow the strings of command, which must stay unchanged until execvp.
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) return false;
    e.pid = fork();
    if (e.pid < 0) return false;
    if (e.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        // If the child kept this write end, the engine would never see the end of its own input.
        close(in[1]);
        close(out[0]);
        close(out[1]);
        // The parent has already returned true or soon will, so a failure here shows only as exit
        // status 126 from finish, or 127 when execvp fails.
        if (chdir(e.workDir.c_str()) != 0) _exit(126);
        if (e.addressSpaceLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(e.addressSpaceLimit),
                               static_cast<rlim_t>(e.addressSpaceLimit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (e.oneCore) {
            cpu_set_t cores;
            if (sched_getaffinity(0, sizeof cores, &cores) != 0) _exit(126);
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &cores)) ++first;
            CPU_ZERO(&cores);
            CPU_SET(first, &cores);
            if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    // While the parent held this end, reading would never reach end of output, even after the
    // engine exits.
    close(out[1]);
    e.toEngine = in[1];
    e.fromEngine = out[0];
    e.output.clear();
    return true;
}

// Writes while reading what the engine writes meanwhile, so that neither
// side blocks on a full pipe.
void sendRaw(EngineProcess& e, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size() && e.toEngine >= 0) {
        pollfd p[2] = {{e.toEngine, POLLOUT, 0}, {e.fromEngine, POLLIN, 0}};
        if (poll(p, e.fromEngine >= 0 ? 2 : 1, 1000) < 0 && errno != EINTR) return;
        if (p[0].revents & POLLOUT) {
            // POLLOUT promises room for PIPE_BUF bytes: a larger write could
            // block until the engine has read it all, while the engine waits
            // for its own output to be read.
            const std::size_t chunk = std::min<std::size_t>(text.size() - done, PIPE_BUF);
            ssize_t n = write(e.toEngine, text.data() + done, chunk);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        } else if (p[0].revents & (POLLERR | POLLHUP)) {
            return;
        }
        if (e.fromEngine >= 0 && (p[1].revents & (POLLIN | POLLHUP))) readSome(e, 0);
    }
}

void sendLine(EngineProcess& e, const std::string& line) { sendRaw(e, line + "\n"); }

std::string readUntil(EngineProcess& e, const std::string& marker, int timeoutMs) {
    const long long deadline = nowMsSteady() + timeoutMs;
    std::size_t at;
    // The whole buffer is searched after each read, so a marker split between two reads is still
    // found.
    while ((at = e.output.find(marker)) == std::string::npos) {
        long long left = deadline - nowMsSteady();
        // Waits are cut into slices: with 250 ms left and a silent engine they last about 100, 100
        // and 50.
        if (left <= 0 || !readSome(e, static_cast<int>(left > 100 ? 100 : left))) break;
    }
    std::string got;
    if (at == std::string::npos) {
        got.swap(e.output);
    } else {
        got = e.output.substr(0, at + marker.size());
        e.output.erase(0, at + marker.size());
    }
    return got;
}

std::string finish(EngineProcess& e, int* exitStatus, int timeoutMs, bool keepInput) {
    if (!keepInput && e.toEngine >= 0) {
        close(e.toEngine);
        e.toEngine = -1;
    }
    const long long deadline = nowMsSteady() + timeoutMs;
    while (e.fromEngine >= 0 && nowMsSteady() < deadline) readSome(e, 100);
    int status = 0;
    bool exited = false;
    // Allows a second past the deadline for the exit itself, so output that ends late does not
    // lead straight to a kill.
    while (nowMsSteady() < deadline + 1000) {
        pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r == e.pid) {
            exited = true;
            break;
        }
        usleep(10000);
    }
    if (!exited) {
        kill(e.pid, SIGKILL);
        // Reaps the killed child so that no zombie stays; exited remains false, which makes the
        // reported status -1.
        waitpid(e.pid, &status, 0);
    }
    if (exitStatus) *exitStatus = (exited && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    if (e.toEngine >= 0) close(e.toEngine);
    if (e.fromEngine >= 0) close(e.fromEngine);
    e.toEngine = e.fromEngine = -1;
    std::string rest;
    rest.swap(e.output);
    return rest;
}

std::string runScript(const std::string& input, int* exitStatus, const std::string& workDir,
                      int timeoutMs) {
    EngineProcess e;
    if (!startEngine(e, workDir)) {
        if (exitStatus) *exitStatus = -1;
        return "";
    }
    sendRaw(e, input);
    return finish(e, exitStatus, timeoutMs);
}
