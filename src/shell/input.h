// shell/input.h: standard input through the engine's own buffer, so that the
// poll during a search sees everything not yet consumed.
#pragma once

#include "protocol/host.h"

// The rest of the input buffer's services (readLine, peekLine, skipLine,
// fillWaiting, inputWaiting, waitForLine) are declared in protocol/host.h.

// Next white-space separated word (leading white space skipped, the one after
// it left unread); a longer word than size - 1 characters is read whole and
// its start kept. Returns its length, or -1 at end of input.
int readWord(char* buf, int size);

// Where the bytes come from: the system's standard input unless replaced
// (the protocol fuzzer feeds memory). Replacing it empties the buffer.
struct InputSource {
    long (*read)(char* buf, long size);  // blocks; bytes read, 0 once ended
    long (*waiting)();                   // > 0 when a read would not block
};
void setInputSource(const InputSource& source);
