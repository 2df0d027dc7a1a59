// shell/engine.h: the start-up sequence and the end of the process.
#pragma once

// Start-up and the first-command loop; does not return.
[[noreturn]] void runEngine();

// When set, quitEngine calls it instead of ending the process (the protocol
// fuzzer returns to its driver); it must not return.
extern void (*quitHook)();
