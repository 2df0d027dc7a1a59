// shell/engine.h: the start-up sequence and the end of the process.
#pragma once

// Start-up and the first-command loop; does not return.
[[noreturn]] void runEngine();
// Its two halves: streams, tables, the transposition table, the log, the
// defaults and the banner; then the loop that reads the protocol's word.
void startUp();
[[noreturn]] void firstCommandLoop();

// When set, quitEngine calls it instead of ending the process (the protocol
// fuzzer returns to its driver); it must not return.
extern void (*quitHook)();
