// tarn-tool: developer commands over the engine library.
#include "tool.h"

#include <cstdio>
#include <cstring>

#include "board/tables.h"
#include "search/tt.h"

int main(int argc, char** argv) {
    buildCastleMasks();
    buildDistanceTable();
    if (argc >= 2) {
        if (std::strcmp(argv[1], "perft") == 0) return toolPerft(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "eval") == 0) return toolEval(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "bench") == 0) return toolBench(argc - 1, argv + 1);
    }
    std::fprintf(stderr,
                 "usage: tarn-tool perft DEPTH \"FEN\" [\"MOVES\"]\n"
                 "       tarn-tool eval \"FEN\"\n"
                 "       tarn-tool bench [--style classic|strong] [DEPTH]\n");
    return 2;
}
