// board/perft.cpp: leaf counts of the legal move tree.
#include "board/perft.h"

#include "board/makemove.h"
#include "board/movegen.h"

namespace {

std::uint64_t count(int depth, PerftReport report) {
    generateMoves();
    const int p = mainBoard.pos.ply;
    std::uint64_t leaves = 0;
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i) {
        if (!makeMove(mainBoard, moveStack[i].move)) {
            const std::uint64_t below = depth == 1 ? 1 : count(depth - 1, nullptr);
            if (report) report(moveStack[i].move, below);
            leaves += below;
        }
        unmakeMove(mainBoard);
    }
    return leaves;
}

}  // namespace

std::uint64_t perft(int depth, PerftReport report) {
    if (depth <= 0) return 1;
    if (depth > maxPly - 1) depth = maxPly - 1;
    // The tree is walked from list slot 0, whatever the game's ply.
    const int gamePly = mainBoard.pos.ply;
    mainBoard.pos.ply = 0;
    const std::uint64_t leaves = count(depth, report);
    mainBoard.pos.ply = gamePly;
    return leaves;
}
