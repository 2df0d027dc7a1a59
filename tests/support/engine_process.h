// tests/support/engine_process.h: runs the tarn binary as a child process
// with pipes, in a scratch working directory, for end-to-end tests.
#pragma once

#include <string>

struct EngineProcess {
    int pid = -1;
    int toEngine = -1;    // write end of the engine's standard input
    int fromEngine = -1;  // read end of its standard output
    std::string workDir;  // the engine's working directory
    std::string output;   // everything read so far and not yet returned
    // Set before startEngine: the bytes of address space the engine may map
    // (0: no limit), and whether it runs on one core alone (the first its
    // parent may run on).
    long long addressSpaceLimit = 0;
    bool oneCore = false;
};

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the test process ends.
std::string makeScratchDir();

// Starts the engine in workDir (a fresh scratch directory when empty): binary
// when given, else the command in the environment variable TARN_ENGINE when
// set (words split at white space; a Windows build through Wine is "wine
// /path/tarn.exe"), else the tarn binary of this build (TARN_BINARY). False
// when it cannot start.
bool startEngine(EngineProcess& e, const std::string& workDir = "", const std::string& binary = "");
// Writes text as it is / text plus "\n" to the engine's standard input.
void sendRaw(EngineProcess& e, const std::string& text);
void sendLine(EngineProcess& e, const std::string& line);
// Reads until marker has appeared in the output (or timeoutMs passed, or the
// engine closed its output) and returns the output up to and including the
// marker's first occurrence (everything read, when it did not appear). The
// rest stays for the next call.
std::string readUntil(EngineProcess& e, const std::string& marker, int timeoutMs = 10000);
// Closes the engine's input (unless keepInput), reads everything up to its
// end of output, and waits for it to exit (killing it after timeoutMs).
// Returns the output not yet returned; exitStatus gets the exit code, or
// -1 when it was killed or died of a signal.
std::string finish(EngineProcess& e, int* exitStatus = nullptr, int timeoutMs = 10000,
                   bool keepInput = false);

// One whole session: starts the engine in workDir (scratch when empty), writes
// input, closes the input, returns all output. The engine ends at end of input.
std::string runScript(const std::string& input, int* exitStatus = nullptr,
                      const std::string& workDir = "", int timeoutMs = 20000);
