// bench_tool.cpp: fixed-depth searches of a fixed set of positions; the total
// node count is the search's signature, the speed is what it measures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/movetext.h"
#include "protocol/text.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"
#include "strong/eval.h"
#include "strong/threads.h"
#include "tool.h"

namespace {

// Openings, middle games, endgames and a few tactics.
constexpr const char* benchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/1pppp1pp/5p2/p7/8/1P1P4/P1P1PPPP/RNBQKBNR w KQkq - 0 3",
    "rn1qkbnr/p5pp/4bp2/1pPpp3/3PP3/5PPP/P1P4N/RNBQKB1R b KQkq - 0 8",
    "rnbqk1nr/p1p3bp/4p1p1/3pPp2/p1PP4/6P1/RP3PKP/N1BQ1BNR b kq - 0 9",
    "rnbqk1nr/2pppp1p/8/p5p1/1p5P/BPPP2P1/P1N1PP2/b2QKBNR b Kkq - 1 8",
    "r1bqkbnr/pn5p/2p1p3/P4pp1/1p1p3P/1PP2PP1/R2PP1B1/1NBQK1NR b kq - 1 12",
    "r1nq1n1r/1b1pbpp1/1P3k2/1p2p2p/P2PP1P1/1p3P1P/4B2N/RNB1K2R b KQ - 1 15",
    "rnb1kbnr/pp2pp2/1q4p1/2pp4/1PP4p/P2KP3/1B1P1PPP/RN1Q1BNR w kq - 0 7",
    "rn1qk1r1/pbpp1pnp/4p3/1p4p1/P1P1P3/3K1PP1/1P1PQ1BP/RNB3bR w - - 2 11",
    "1nb1k2r/r2p2n1/2q5/1p2P1p1/1PPPP1P1/7p/NbK2N1R/3Q1B2 b k - 0 21",
    "r1n1kb2/3p1n2/7r/pqp1pP1Q/Pp3P1P/NP1P4/6KR/R1B2BN1 w q - 0 21",
    "rB2b2r/1p4n1/5k1b/3pR3/pP1P2Pp/8/1N5R/3QK1N1 w - - 3 28",
    "3rkbn1/1n6/p1pp1P2/1p4pr/3P4/1BP4Q/RB3N2/1N3RK1 w - - 0 25",
    "r1b3R1/n7/p2p3r/1ppP1p1k/7q/1PP5/N2K2B1/Q7 w - - 0 28",
    "8/3b1n2/n1p1k3/2P2pB1/8/8/1PN5/R3K2R w - - 0 42",
    "7N/1p6/2pk4/5b1p/3P4/1K2P3/5N2/3B1Nr1 b - - 1 42",
    "8/1R1k4/8/4P2p/7P/N7/3r4/2n3K1 b - - 4 54",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "r1b1k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
    "4k2n/1b2n1br/P4p1p/1K5P/2r1BpPp/P7/7N/RN6 w - - 1 38",
    "k6r/r1n1p1n1/2RPP3/p3P3/P2P2QP/1K3p2/1N6/R1B1N3 b - - 0 51",
};

}  // namespace

// Options are read in one fixed order: style, threads, evaluator, depth. Each one found is
// consumed by moving argv forward, so the next candidate is again argv[1]. With "bench --style
// strong --threads 2 6", argc goes from 6 to 4 to 2 and argv[1] ends as "6". Returns 2 for a bad
// argument, 1 for a position that cannot be read, and 0 otherwise.
int toolBench(int argc, char** argv) {
    // "--style NAME" benches that style (case-insensitive); classic is the
    // default.
    int style = styleClassic;
    if (argc >= 3 && std::strcmp(argv[1], "--style") == 0) {
        // -1 is no index of styles, so it still stands after the loop when no name matched.
        style = -1;
        for (int i = 0; i < styleCount; ++i) {
            const int n = static_cast<int>(std::strlen(styles[i]->name));
            // The check for the terminator at n turns down a longer word that only begins with a
            // style's name, such as "classics".
            if (commandMatches(argv[2], styles[i]->name, n) && argv[2][n] == 0) style = i;
        }
        if (style < 0) {
            std::fprintf(stderr, "bench: STYLE must be classic or strong\n");
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    // "--threads N": the strong style's searcher threads; each position's
    // time is printed too.
    int threads = 0;
    if (argc >= 3 && std::strcmp(argv[1], "--threads") == 0) {
        // atoi gives 0 for text that is not a number, so the lower bound rejects that as well.
        threads = std::atoi(argv[2]);
        if (threads < 1 || threads > threadsOffered()) {
            std::fprintf(stderr, "bench: THREADS must be 1..%d\n", threadsOffered());
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    // "--nnue" / "--hce": the strong style evaluates with the network in the
    // binary (the default) / with its hand-written evaluation.
    if (argc >= 2 && (std::strcmp(argv[1], "--nnue") == 0 || std::strcmp(argv[1], "--hce") == 0)) {
        // Without either flag strongUseNnue keeps the value it already has.
        strongUseNnue = std::strcmp(argv[1], "--nnue") == 0;
        --argc;
        ++argv;
    }
    const Style& row = *styles[style];
    int depth = row.benchDepth;
    if (argc >= 2) {
        // The range comes from the row of the chosen style, which is why the style has to be
        // settled before the depth is read.
        depth = std::atoi(argv[1]);
        if (depth < 1 || depth > row.benchMaxDepth) {
            std::fprintf(stderr, "bench: DEPTH must be 1..%d in this style\n", row.benchMaxDepth);
            return 2;
        }
    }
    initQuietTable();
    // 0 means the option was not given, and the thread setting is then left alone.
    if (threads) strongSetThreads(threads);
    ownBook = 0;
    searchStyle = style;

    long long total = 0;
    double seconds = 0;
    int n = 0;
    for (const char* fen : benchPositions) {
        ++n;
        if (!readFen(fen)) {
            std::fprintf(stderr, "bench: bad position %s\n", fen);
            return 1;
        }
        // Each search as from a freshly started engine: no thinking output.
        resetEveryStyle();
        // The limits are reset first, since the two assignments after it have to survive until
        // think() runs.
        resetLimits();
        limits.post = 0;
        limits.depth = depth;
        // The clock starts after the position is read and the state reset, so only the search and
        // its time setup are measured.
        const auto start = std::chrono::steady_clock::now();
        setSearchTimes(SearchStart::go);  // a depth limit: no time limit
        think();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // The count is taken before the next round resets every style.
        const long long count = playingStyle().searchedNodes();
        total += count;
        seconds += spent.count();
        // A search that leaves no best move is shown as "0000".
        const char* played =
            searchState.bestMove.move ? moveToText(searchState.bestMove.move) : "0000";
        if (threads)
            std::printf("%2d %-8s %10lld nodes %9.1f ms  %s\n", n, played, count,
                        spent.count() * 1000, fen);
        else
            std::printf("%2d %-8s %10lld nodes  %s\n", n, played, count, fen);
    }
    // The speed is total nodes over total time, not the mean of each position's speed: 1000 nodes
    // in 1 s and 1000 in 3 s give 500 nps, not 667. The guard avoids dividing by zero.
    const long long nps = seconds > 0 ? static_cast<long long>(total / seconds) : 0;
    std::printf("bench: %lld nodes %lld nps\n", total, nps);
    return 0;
}
