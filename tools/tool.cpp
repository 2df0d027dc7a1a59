// tarn-tool: developer commands over the engine library.
#include "tool.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/gameend.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "search/tt.h"
#include "shell/init.h"
#include "shell/stdin.h"

// Prepares the main board for the tool's commands, runs searches on it, and passes the command
// line to the command its first argument names. Board, limits and hash table are global, so these
// helpers act on the position last loaded. A game begins in startGame, which loads a FEN and plays
// random picks from legalMoves; searchNodes then searches the position reached. main calls init
// before any command runs.
std::vector<Move> legalMoves() {
    generateMoves();
    const int p = listPly();
    std::vector<Move> legal;
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i) {
        const Move m = moveStack[i].move;
        // A nonzero result rules the move out, yet it still has to be taken back, so unmakeMove
        // runs either way.
        if (makeMove(mainBoard, m) == 0) legal.push_back(m);
        unmakeMove(mainBoard);
    }
    return legal;
}

void initQuietTable() {
    // A table that already exists is kept, whatever its size.
    if (thash) return;
    numelem = 16;
    initHash(false);
}

bool readOpenings(const std::string& path, const char* command, std::vector<std::string>& out) {
    out.clear();
    if (!path.empty()) {
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "%s: cannot open %s\n", command, path.c_str());
            return false;
        }
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    // A file holding only comments and blank lines also ends up here, so success always yields at
    // least one entry.
    if (out.empty()) out.emplace_back(startFen);
    return true;
}

bool startGame(const std::string& fen, int randomPlies, ToolRandom& random) {
    if (!readFen(fen.c_str())) return false;
    resetEveryStyle();
    for (int i = 0; i < randomPlies; ++i) {
        const std::vector<Move> legal = legalMoves();
        // Also keeps the modulo below from dividing by zero.
        if (legal.empty()) return false;
        // With 20 legal moves, a draw of 47 picks index 7.
        makeMove(mainBoard, legal[random.next() % legal.size()]);
    }
    // The loop tests only for missing moves before each ply, so the position finally reached is
    // judged here.
    return gameState() == GameState::ongoing;
}

MoveScore searchNodes(double nodeLimit) {
    resetLimits();
    limits.post = 0;
    limits.nodes = nodeLimit;
    setSearchTimes(SearchStart::go);
    trimHistory(mainBoard);
    think();
    return searchState.bestMove;
}

int main(int argc, char** argv) {
    binaryStreams();
    init();
    if (argc >= 2) {
        // Shifts the arguments by one: "tarn-tool perft 5" arrives with argc 2 and "5" in argv[1].
        if (std::strcmp(argv[1], "perft") == 0) return toolPerft(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "eval") == 0) return toolEval(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "bench") == 0) return toolBench(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "referee") == 0) return toolReferee(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "selfplay") == 0) return toolSelfplay(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "tune") == 0) return toolTune(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "gendata") == 0) return toolGendata(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "nnue") == 0) return toolNnue(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "tables") == 0) return toolTables(argc - 1, argv + 1);
    }
    std::fprintf(
        stderr,
        "usage: tarn-tool perft DEPTH \"FEN\" [\"MOVES\"]\n"
        "       tarn-tool eval \"FEN\"\n"
        "       tarn-tool bench [--style classic|strong] [--threads N] [--nnue|--hce] [DEPTH]\n"
        "       tarn-tool referee   (rules commands on standard input)\n"
        "       tarn-tool selfplay [--games N] [--nodes K] [--openings FILE] ...\n"
        "       tarn-tool tune DATA [--epochs N] [--only NAME,...] [--out FILE] ...\n"
        "       tarn-tool gendata --out DIR [--seed S] [--chunks C] [--nodes K] ...\n"
        "       tarn-tool nnue check|eval|bench FILE ...\n"
        "       tarn-tool tables gen|verify|stats ...\n");
    // Reached with no command or an unknown one.
    return 2;
}
