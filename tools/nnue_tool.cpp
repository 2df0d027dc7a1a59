// nnue_tool.cpp: "tarn-tool nnue", the network's file check, its scores and
// its speed.
//
//   tarn-tool nnue check FILE          is FILE a network this engine reads?
//   tarn-tool nnue eval FILE FEN...    FEN <tab> score (side to move's view)
//   tarn-tool nnue bench [FILE [N]]    evaluations a second: by a full refresh
//                                      and by an incremental update, on both
//                                      vector paths, over N positions
//   tarn-tool nnue loss FILE K LAMBDA CHUNK...
//                                      the trainer's loss of the network and of
//                                      the strong style's hand-written
//                                      evaluation on the records of CHUNKs
// FILE "default" is the network in the binary (nets/default.nnue).
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "strong/eval.h"
#include "strong/nnue.h"
#include "tool.h"

namespace {

// "default" is the network in the binary, loaded at start-up.
bool load(const char* path) {
    if (std::strcmp(path, "default") == 0) return nnue.buckets > 0;
    std::string error;
    if (nnueLoadFile(path, error)) return true;
    std::fprintf(stderr, "nnue: %s: %s\n", path, error.c_str());
    return false;
}

// Positions of random games from the start, each with every legal move of
// it: what the benchmark refreshes and updates. As in a search, the parent
// accumulators are few (one per position) and the moves many.
struct Sample {
    int parent;           // index of the position
    MoveChanges changes;  // what the move changes, as makeMove recorded it
};

void samples(int count, std::vector<Position>& positions, std::vector<Sample>& out) {
    ToolRandom random{12345};
    while (static_cast<int>(out.size()) < count) {
        readFen(startFen);
        for (int ply = 0; ply < 160 && static_cast<int>(out.size()) < count; ++ply) {
            const std::vector<Move> legal = legalMoves();
            if (legal.empty()) break;
            positions.push_back(mainBoard.pos);
            for (const Move m : legal) {
                makeMove(mainBoard, m);
                out.push_back({static_cast<int>(positions.size()) - 1,
                               mainBoard.history[mainBoard.pos.histTop - 1].changes});
                unmakeMove(mainBoard);
            }
            makeMove(mainBoard, legal[random.next() % legal.size()]);
        }
    }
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
    std::vector<Position> positions;
    std::vector<Sample> all;
    samples(count, positions, all);
    count = static_cast<int>(all.size());
    std::vector<NnueAccumulator> parents(positions.size());
    NnueAccumulator child;
    const int rounds = 20;
    long long sink = 0;
    double rates[2][5] = {};  // [path][refresh, update, evaluation, refresh + eval, update + eval]
    for (int avx2 = 1; avx2 >= 0; --avx2) {
        if (nnueUseAvx2(avx2 == 1) != (avx2 == 1)) continue;
        for (std::size_t i = 0; i < positions.size(); ++i) nnueRefresh(parents[i], positions[i]);
        double* r = rates[avx2];
        r[0] = perSecond(count, rounds, [&] {
            for (const Sample& s : all) nnueRefresh(child, positions[s.parent]);
            sink += child.values[0][0];
        });
        r[1] = perSecond(count, rounds, [&] {
            for (const Sample& s : all) nnueApply(parents[s.parent], child, s.changes);
            sink += child.values[0][0];
        });
        r[2] = perSecond(count, rounds, [&] {
            for (const Sample& s : all)
                sink += nnueEvaluate(parents[s.parent], positions[s.parent].side);
        });
        r[3] = perSecond(count, rounds, [&] {
            for (const Sample& s : all) {
                nnueRefresh(child, positions[s.parent]);
                sink += nnueEvaluate(child, positions[s.parent].side);
            }
        });
        r[4] = perSecond(count, rounds, [&] {
            for (const Sample& s : all) {
                nnueApply(parents[s.parent], child, s.changes);
                sink += nnueEvaluate(child, positions[s.parent].side ^ 1);
            }
        });
        std::printf(
            "%-8s refresh %9.0f /s, update %9.0f /s (%.1fx), evaluation %9.0f /s; "
            "refresh + evaluation %9.0f /s, update + evaluation %9.0f /s (%.1fx)\n",
            avx2 ? "avx2" : "portable", r[0], r[1], r[1] / r[0], r[2], r[3], r[4], r[4] / r[3]);
    }
    if (rates[1][0] > 0 && rates[0][0] > 0)
        std::printf("avx2 against portable: refresh %.1fx, update %.1fx, evaluation %.1fx\n",
                    rates[1][0] / rates[0][0], rates[1][1] / rates[0][1],
                    rates[1][2] / rates[0][2]);
    nnueUseAvx2(true);
    std::printf("positions %d, rounds %d, network %016" PRIx64 ", sum of the scores %lld\n", count,
                rounds, nnue.checksum, sink);
    return 0;
}

// A record of tarn-tool gendata (see gendata_tool.cpp) as a FEN; false
// when it holds no sane position.
bool recordFen(const unsigned char* r, char* fen, int size, int& score, double& result) {
    std::uint64_t occupancy = 0;
    for (int i = 0; i < 8; ++i) occupancy |= static_cast<std::uint64_t>(r[i]) << (8 * i);
    char board[64];
    std::memset(board, 0, sizeof board);
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (!(occupancy >> sq & 1)) continue;
        const int nibble = (r[8 + n / 2] >> (4 * (n % 2))) & 15;
        if (nibble > 11) return false;
        board[sq] = "PpNnBbRrQqKk"[nibble];
        ++n;
    }
    int len = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[rank * 8 + file];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) fen[len++] = static_cast<char>('0' + empty);
            empty = 0;
            fen[len++] = c;
        }
        if (empty) fen[len++] = static_cast<char>('0' + empty);
        if (rank) fen[len++] = '/';
    }
    const int castling = r[31];
    std::snprintf(fen + len, size - len, " %c %s%s%s%s%s - %d 1", r[29] == sideWhite ? 'w' : 'b',
                  castling & 8 ? "K" : "", castling & 4 ? "Q" : "", castling & 2 ? "k" : "",
                  castling & 1 ? "q" : "", castling ? "" : "-", r[30]);
    score = static_cast<std::int16_t>(r[24] | (r[25] << 8));
    result = r[28] / 2.0;
    return true;
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

int loss(double k, double lambda, int count, char** paths) {
    double netLoss = 0, handLoss = 0;
    long long n = 0;
    NnueAccumulator acc;
    for (int i = 0; i < count; ++i) {
        std::FILE* f = std::fopen(paths[i], "rb");
        if (!f) {
            std::fprintf(stderr, "nnue: cannot open %s\n", paths[i]);
            return 1;
        }
        unsigned char r[32];
        char fen[128];
        while (std::fread(r, 1, sizeof r, f) == sizeof r) {
            int score;
            double result;
            if (!recordFen(r, fen, sizeof fen, score, result) || !readFen(fen)) continue;
            // The trainer's target, from the side to move's view.
            const bool white = mainBoard.pos.side == sideWhite;
            const double target = lambda * sigmoid((white ? score : -score) / k) +
                                  (1 - lambda) * (white ? result : 1 - result);
            nnueRefresh(acc, mainBoard.pos);
            const double net = sigmoid(nnueEvaluate(acc, mainBoard.pos.side) / k) - target;
            const double hand = sigmoid(strongEvaluate(mainBoard) / k) - target;
            netLoss += net * net;
            handLoss += hand * hand;
            ++n;
        }
        std::fclose(f);
    }
    if (n == 0) return 1;
    std::printf("positions %lld, loss of the network %.6f, of the hand-written evaluation %.6f\n",
                n, netLoss / n, handLoss / n);
    return 0;
}

}  // namespace

int toolNnue(int argc, char** argv) {
    const char* command = argc >= 2 ? argv[1] : "";
    if (std::strcmp(command, "check") == 0 && argc == 3) {
        if (!load(argv[2])) return 1;
        std::printf("%s: %s, checksum %016" PRIx64 "\n", argv[2], nnueShape().c_str(),
                    nnue.checksum);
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
            nnueRefresh(acc, mainBoard.pos);
            std::printf("%s\t%d\n", argv[i], nnueEvaluate(acc, mainBoard.pos.side));
        }
        return 0;
    }
    if (std::strcmp(command, "bench") == 0 && argc <= 4) {
        if (!load(argc >= 3 ? argv[2] : "default")) return 1;
        const int count = argc == 4 ? std::atoi(argv[3]) : 20000;
        if (count <= 0) return 2;
        return bench(count);
    }
    if (std::strcmp(command, "loss") == 0 && argc >= 6) {
        if (!load(argv[2])) return 1;
        return loss(std::atof(argv[3]), std::atof(argv[4]), argc - 5, argv + 5);
    }
    std::fprintf(stderr,
                 "usage: tarn-tool nnue check FILE\n"
                 "       tarn-tool nnue eval FILE FEN...\n"
                 "       tarn-tool nnue bench [FILE [POSITIONS]]\n"
                 "       tarn-tool nnue loss FILE K LAMBDA CHUNK...\n"
                 "FILE \"default\": the network in the binary\n");
    return 2;
}
