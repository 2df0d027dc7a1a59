// strong/nnue_default.cpp: the default network, the bytes of the repository's
// file as an array that src/strong/sources.cmake generates from it (the same
// on every platform and every assembler), so that no file is needed at run
// time.
#include "strong/nnue.h"

namespace {

alignas(64) const unsigned char defaultNetwork[] = {
#include "nnue_default.inc"
};

}  // namespace

const unsigned char* nnueDefaultData() { return defaultNetwork; }
std::size_t nnueDefaultSize() { return sizeof defaultNetwork; }
