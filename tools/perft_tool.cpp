// tarn-tool perft DEPTH "FEN" ["MOVES"]: per-move leaf counts, an empty line
// and the total (the perftree convention).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/movetext.h"
#include "board/perft.h"
#include "board/usermove.h"
#include "tool.h"

namespace {

// Handed to perft as its callback for root moves; writes one line for a move and its leaf count.
void printRootMove(Move move, std::uint64_t leaves) {
    std::printf("%s %" PRIu64 "\n", moveToText(move), leaves);
}

}  // namespace

int toolPerft(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarn-tool perft DEPTH \"FEN\" [\"MOVES\"]\n");
        return 2;
    }
    char* end;
    const long depth = std::strtol(argv[1], &end, 10);
    // An empty argument needs its own test: strtol would return 0 with end at the terminating
    // null, which looks like a valid depth 0. Text such as "3x" fails because end stops at the x.
    if (*argv[1] == 0 || *end != 0 || depth < 0 || depth > 20) {
        std::fprintf(stderr, "perft: bad depth '%s' (0 to 20)\n", argv[1]);
        return 2;
    }
    if (!readFen(argv[2])) {
        std::fprintf(stderr,
                     "perft: bad FEN '%s' (needs one royal piece a side, at most 8 pawns a side)\n",
                     argv[2]);
        return 2;
    }
    if (argc > 3) {
        const std::string moves = argv[3];
        std::size_t at = 0;
        while (at < moves.size()) {
            std::size_t stop = moves.find(' ', at);
            if (stop == std::string::npos) stop = moves.size();
            const std::string move = moves.substr(at, stop - at);
            at = stop + 1;
            // Two spaces in a row give an empty word, which is skipped: in "e2e4  e7e5" the words
            // start at 0, 5 (empty) and 6.
            if (move.empty()) continue;
            int promoted;
            if (parseUserMove(move.c_str(), promoted) < 0) {
                std::fprintf(stderr, "\nperft: '%s' is not a legal move here\n", move.c_str());
                return 2;
            }
        }
    }
    // Depth 0 has no root moves to list, so no callback is passed and just the empty line and the
    // total appear. The range check above keeps the cast to int exact.
    const std::uint64_t total = perft(static_cast<int>(depth), depth > 0 ? printRootMove : nullptr);
    std::printf("\n%" PRIu64 "\n", total);
    return 0;
}
