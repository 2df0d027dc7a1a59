// strong/nnue_default.cpp: the default network, the bytes of the repository's
// file (TARN_NNUE_DEFAULT, set by src/strong/sources.cmake) put into the
// binary by the assembler, so that no file is needed at run time.
#include "strong/nnue.h"

#ifndef TARN_NNUE_DEFAULT
#error "TARN_NNUE_DEFAULT names the default network's file"
#endif

// Read-only data: .rdata in a Windows object, .rodata in an ELF one.
#ifdef _WIN32
#define TARN_RODATA ".section .rdata,\"dr\"\n"
#else
#define TARN_RODATA ".section .rodata\n"
#endif

asm(TARN_RODATA
    ".balign 64\n"
    ".globl tarnDefaultNetwork\n"
    "tarnDefaultNetwork:\n"
    ".incbin \"" TARN_NNUE_DEFAULT
    "\"\n"
    ".globl tarnDefaultNetworkEnd\n"
    "tarnDefaultNetworkEnd:\n"
    ".byte 0\n"
    ".text\n");  // back where the compiler expects to be (this file has code alone)

extern "C" const unsigned char tarnDefaultNetwork[];
extern "C" const unsigned char tarnDefaultNetworkEnd[];

const unsigned char* nnueDefaultData() { return tarnDefaultNetwork; }
std::size_t nnueDefaultSize() {
    return static_cast<std::size_t>(tarnDefaultNetworkEnd - tarnDefaultNetwork);
}
