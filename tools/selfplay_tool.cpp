// selfplay_tool.cpp: "tarn-tool selfplay", games of the engine against
// itself at a fixed number of nodes per move, written as positions labelled
// with the game's result: the data the evaluation is tuned on.
//
//   tarn-tool selfplay [--games N] [--nodes K] [--openings FILE]
//                      [--random-plies R] [--max-plies P] [--seed S]
//                      [--style classic|strong] [--scores]
//
// Each game starts from an opening of FILE (one FEN a line; the start
// position without one), chosen by the seed and the game's number, then R
// random legal plies; both sides then search K nodes a move with the style
// that is set (the classic one unless --style strong is given). A game ends
// by the rules (mate, stalemate, fifty moves, threefold repetition, bare
// royal pieces) or, as a draw, after P plies. Every position after the
// random plies in which the side to move is not in check and the move played
// is neither a capture nor a promotion is written as one line,
//   FEN;RESULT
// RESULT being 1, 0.5 or 0 from White's view. With --scores each line also
// gives the score of the search that chose the move (centipawns, the side
// to move's view), FEN;RESULT;SCORE, and positions whose score is a mate
// are left out: the data the win/draw/loss model is fitted on
// (scripts/fit-wdl.py).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/gameend.h"
#include "protocol/report.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/style.h"
#include "search/think.h"
#include "tool.h"

namespace {

struct Settings {
    int games = 100;
    double nodes = 20000;
    int randomPlies = 4;
    int maxPlies = 400;
    unsigned long long seed = 1;
    std::string openings;
    int style = styleClassic;
    bool scores = false;  // --scores: each position with its search score
};

bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scores") {
            s.scores = true;
            continue;
        }
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        if (a == "--games")
            s.games = std::atoi(v);
        else if (a == "--nodes")
            s.nodes = std::atof(v);
        else if (a == "--random-plies")
            s.randomPlies = std::atoi(v);
        else if (a == "--max-plies")
            s.maxPlies = std::atoi(v);
        else if (a == "--seed")
            s.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--openings")
            s.openings = v;
        else if (a == "--style" && std::strcmp(v, "classic") == 0)
            s.style = styleClassic;
        else if (a == "--style" && std::strcmp(v, "strong") == 0)
            s.style = styleStrong;
        else
            return false;
        ++i;
    }
    return s.games > 0 && s.nodes > 0 && s.randomPlies >= 0 && s.maxPlies > 0;
}

// One game from fen; its sampled positions go to out. Returns White's score
// (1, 0.5, 0), or -1 when the opening could not be played.
double playGame(const std::string& fen, ToolRandom& random, const Settings& s,
                std::vector<std::string>& out) {
    // 1. Random plies, for games that differ.
    if (!startGame(fen, s.randomPlies, random)) return -1;

    // 2. The engine against itself.
    for (int ply = 0;; ++ply) {
        switch (gameState()) {
            case GameState::mate:
                return mainBoard.pos.side == sideWhite ? 0 : 1;
            case GameState::ongoing:
                break;
            default:
                return 0.5;
        }
        if (ply >= s.maxPlies) return 0.5;
        const Move move = searchNodes(s.nodes).move;
        if (move == 0) return 0.5;
        const bool inCheck = squareAttacked(mainBoard, mainBoard.pos.kingSquare[mainBoard.pos.side],
                                            mainBoard.pos.side ^ 1);
        int score = 0;
        const bool scored = lastBestScore(score);
        if (!inCheck && !(move & (flagCapture | flagPromotion)) && (scored || !s.scores)) {
            char text[160];
            const int n = writeFen(text, 128, 1);
            if (s.scores) std::snprintf(text + n, sizeof text - n, "\t%d", score);
            out.emplace_back(text);
        }
        makeMove(mainBoard, move);
    }
}

}  // namespace

int toolSelfplay(int argc, char** argv) {
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr,
                     "usage: tarn-tool selfplay [--games N] [--nodes K] [--openings FILE]\n"
                     "       [--random-plies R] [--max-plies P] [--seed S]\n"
                     "       [--style classic|strong] [--scores]\n");
        return 2;
    }
    std::vector<std::string> openings;
    if (!readOpenings(s.openings, "selfplay", openings)) return 2;
    initQuietTable();
    ownBook = 0;
    searchStyle = s.style;
    ToolRandom random{s.seed * 0x9E3779B97F4A7C15ull + 1};
    int played = 0;
    for (int g = 0; g < s.games; ++g) {
        const std::string& fen = openings[(s.seed + static_cast<unsigned>(g)) % openings.size()];
        std::vector<std::string> positions;
        const double result = playGame(fen, random, s, positions);
        if (result < 0) continue;
        ++played;
        const char* label = result == 1 ? "1" : result == 0 ? "0" : "0.5";
        for (const std::string& p : positions) {
            // A score stands after the FEN, behind a tab, and goes last.
            const std::size_t tab = p.find('\t');
            if (tab == std::string::npos)
                std::printf("%s;%s\n", p.c_str(), label);
            else
                std::printf("%s;%s;%s\n", p.substr(0, tab).c_str(), label, p.c_str() + tab + 1);
        }
        std::fflush(stdout);
    }
    std::fprintf(stderr, "selfplay: %d games\n", played);
    return 0;
}
