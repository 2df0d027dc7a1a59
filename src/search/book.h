// search/book.h: the in-memory opening book (empty unless filled).
#pragma once

#include <cstdint>
#include <vector>

struct BookEntry {
    std::uint32_t keyFirst;
    std::uint32_t keySecond;
    char move[8];   // coordinate text, NUL-terminated
    int frequency;  // larger is better
};

extern std::vector<BookEntry> book;
extern int ownBook;  // consult the book before searching

// Move-stack index of the book move of the main board, or -1.
int bookProbe();
