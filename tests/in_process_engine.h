// in_process_engine.h: the engine's start-up for tests that search in
// process: standard input becomes a pipe that stays open and empty unless a
// test writes to it (so that the poll during a search sees no input), the
// tables are built and the transposition table has its default 16 MB,
// allocated without a word on standard output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "board/tables.h"
#include "search/tt.h"
#include "shell/init.h"

// The write end of the input pipe, made by the first call.
inline int startEngineInProcess() {
    static int inputPipe = -1;
    if (inputPipe < 0) {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "no pipe for standard input";
            return -1;
        }
        dup2(fds[0], 0);
        close(fds[0]);
        inputPipe = fds[1];
    }
    init();
    if (!thash) {
        testing::internal::CaptureStdout();
        numelem = 16;
        initHash();
        testing::internal::GetCapturedStdout();
    }
    return inputPipe;
}
