// nnue_tool.cpp: "tarn-tool nnue", the network's file check, its scores and
// its speed.
//
//   tarn-tool nnue check FILE          is FILE a network this engine reads?
//   tarn-tool nnue eval FILE FEN...    FEN <tab> score (side to move's view)
//   tarn-tool nnue bench FILE [N]      evaluations a second: by a full refresh
//                                      and by an incremental update, on both
//                                      vector paths, over N positions
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "eval/nnue.h"
#include "tool.h"

namespace {

bool load(const char* path) {
    std::string error;
    if (nnueLoadFile(path, error)) return true;
    std::fprintf(stderr, "nnue: %s: %s\n", path, error.c_str());
    return false;
}

// Positions of random games from the bench's start, each with one legal move
// of it: what the benchmark refreshes and updates.
struct Sample {
    Position before;
    Move move;
};

std::vector<Sample> samples(int count) {
    std::vector<Sample> out;
    ToolRandom random{12345};
    while (static_cast<int>(out.size()) < count) {
        readFen(startFen);
        for (int ply = 0; ply < 160 && static_cast<int>(out.size()) < count; ++ply) {
            const std::vector<Move> legal = legalMoves();
            if (legal.empty()) break;
            const Move move = legal[random.next() % legal.size()];
            out.push_back({pos, move});
            makeMove(move);
        }
    }
    return out;
}

template <class F>
double perSecond(int count, int rounds, F&& f) {
    const auto began = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) f();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return s > 0 ? static_cast<double>(count) * rounds / s : 0;
}

int bench(int count) {
    const std::vector<Sample> all = samples(count);
    std::vector<NnueAccumulator> parents(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) nnueRefresh(parents[i], all[i].before);
    NnueAccumulator child;
    const int rounds = 20;
    long long sink = 0;
    double refreshRate[2] = {}, updateRate[2] = {};
    for (int avx2 = 1; avx2 >= 0; --avx2) {
        if (nnueUseAvx2(avx2 == 1) != (avx2 == 1)) continue;
        refreshRate[avx2] = perSecond(count, rounds, [&] {
            for (const Sample& s : all) {
                nnueRefresh(child, s.before);
                sink += nnueEvaluate(child, s.before.side);
            }
        });
        updateRate[avx2] = perSecond(count, rounds, [&] {
            for (std::size_t i = 0; i < all.size(); ++i) {
                nnueApply(parents[i], child, nnueMoveDelta(all[i].before, all[i].move));
                sink += nnueEvaluate(child, all[i].before.side ^ 1);
            }
        });
        std::printf(
            "%-8s full refresh + evaluation: %10.0f /s   update + evaluation: %10.0f /s"
            "   (update %.1fx faster)\n",
            avx2 ? "avx2" : "portable", refreshRate[avx2], updateRate[avx2],
            refreshRate[avx2] > 0 ? updateRate[avx2] / refreshRate[avx2] : 0);
    }
    if (refreshRate[1] > 0 && refreshRate[0] > 0)
        std::printf("avx2 against portable: refresh %.1fx, update %.1fx\n",
                    refreshRate[1] / refreshRate[0], updateRate[1] / updateRate[0]);
    nnueUseAvx2(true);
    std::printf("positions %d, rounds %d, checksum of the scores %lld\n", count, rounds, sink);
    return 0;
}

}  // namespace

int toolNnue(int argc, char** argv) {
    const char* command = argc >= 3 ? argv[1] : "";
    if (std::strcmp(command, "check") == 0 && argc == 3) {
        if (!load(argv[2])) return 1;
        std::printf("%s: %dx%d, %d output buckets, checksum %016" PRIx64 "\n", argv[2], nnueInputs,
                    nnueHidden, nnue.buckets, nnue.checksum);
        return 0;
    }
    if (std::strcmp(command, "eval") == 0 && argc >= 4) {
        if (!load(argv[2])) return 1;
        NnueAccumulator acc;
        for (int i = 3; i < argc; ++i) {
            if (!readFen(argv[i])) {
                std::fprintf(stderr, "bad FEN: %s\n", argv[i]);
                return 2;
            }
            nnueRefresh(acc, pos);
            std::printf("%s\t%d\n", argv[i], nnueEvaluate(acc, pos.side));
        }
        return 0;
    }
    if (std::strcmp(command, "bench") == 0 && argc <= 4) {
        if (!load(argv[2])) return 1;
        const int count = argc == 4 ? std::atoi(argv[3]) : 20000;
        if (count <= 0) return 2;
        return bench(count);
    }
    std::fprintf(stderr,
                 "usage: tarn-tool nnue check FILE\n"
                 "       tarn-tool nnue eval FILE FEN...\n"
                 "       tarn-tool nnue bench FILE [POSITIONS]\n");
    return 2;
}
