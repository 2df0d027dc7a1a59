// gendata_tool.cpp: "tarn-tool gendata", the training data of the network:
// games of the strong style against itself at a fixed number of nodes a
// move, each kept position written with the search's score and the game's
// result as one 32-byte record.
//
//   tarn-tool gendata --out DIR [--seed S] [--chunks C] [--first-chunk F]
//                     [--games-per-chunk G]
//                     [--nodes K] [--openings FILE] [--random-plies R]
//                     [--skip-plies P] [--max-plies M]
//                     [--win-score W] [--win-plies N]
//                     [--eval hce|default|FILE]
//
// Game n (0, 1, 2, ...) of seed S is the same game on every run: its random
// numbers come from S and n alone. It starts from an opening of FILE (the
// start position without one) chosen at random, then R random legal plies;
// then both sides search K nodes a move, evaluating with the network in the
// binary (default), the network of FILE, or the hand-written evaluation
// (hce). The games are written in chunks of
// G: chunk c holds games c * G .. c * G + G - 1 in DIR/chunk-NNNNNN.bin,
// written to a .tmp file first and renamed when complete. A run makes the
// chunks F (0 unless given) .. C - 1 that DIR lacks, so a killed run loses at most the chunk
// it was writing, and a run with a larger C appends. DIR and its parents
// are made when missing. Several processes work
// at once with a seed and a folder each.
//
// A game ends by the rules (mate, stalemate, fifty moves, repetition, bare
// royal pieces), as a draw after M plies, or as a win once the score has
// stood at W centipawns or more for one side over N plies in a row. A
// position is kept when it is at least P plies past the random ones, the side
// to move is not in check, the move found is neither a capture nor a
// promotion, and its score is no mate score.
//
// The record, little-endian, 32 bytes:
//   0  u64 occupancy: bit file + 8 * rank (a1 = bit 0) set for each piece
//   8  u8[16] the pieces in the order of the occupancy bits, two a byte
//      (low nibble first): piece code - 1 (0 white pawn, 1 black pawn,
//      2 white commoner, ... 10 white royal piece, 11 black royal piece)
//  24  i16 the search's score, centipawns, White's view
//  26  u16 plies since the opening position
//  28  u8  the game's result from White's view: 0 lost, 1 drawn, 2 won
//  29  u8  side to move: 1 white, 0 black
//  30  u8  plies since the last capture or pawn move (capped at 255)
//  31  u8  castling rights (8 K, 4 Q, 2 k, 1 q)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/gameend.h"
#include "search/book.h"
#include "search/limits.h"
#include "search/style.h"
#include "search/think.h"
#include "strong/eval.h"
#include "strong/nnue.h"
#include "strong/searcher.h"
#include "tool.h"

namespace {

struct Settings {
    std::string out;              // the folder of the chunks, created when missing
    unsigned long long seed = 1;  // the shard's seed
    int chunks = 1000000;         // chunks firstChunk .. chunks - 1 are made
    int firstChunk = 0;
    int gamesPerChunk = 100;       // games a chunk
    double nodes = 5000;           // a move's search
    std::string openings;          // FEN file, "" = the start position
    int randomPlies = 6;           // random legal plies after the opening
    int skipPlies = 8;             // plies after them that are not kept
    int maxPlies = 400;            // a game that reaches it is drawn
    int winScore = 2000;           // centipawns for one side ...
    int winPlies = 8;              // ... over this many plies in a row: a win
    std::string eval = "default";  // "hce", "default" (the binary's network) or a network file
};

struct Record {
    std::uint64_t occupancy;
    std::uint8_t pieces[16];
    std::int16_t score;
    std::uint16_t ply;
    std::uint8_t result;
    std::uint8_t side;
    std::uint8_t fifty;
    std::uint8_t castling;
};
static_assert(sizeof(Record) == 32);

bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[i + 1];
        if (a == "--out")
            s.out = v;
        else if (a == "--seed")
            s.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--chunks")
            s.chunks = std::atoi(v);
        else if (a == "--first-chunk")
            s.firstChunk = std::atoi(v);
        else if (a == "--games-per-chunk")
            s.gamesPerChunk = std::atoi(v);
        else if (a == "--nodes")
            s.nodes = std::atof(v);
        else if (a == "--openings")
            s.openings = v;
        else if (a == "--random-plies")
            s.randomPlies = std::atoi(v);
        else if (a == "--skip-plies")
            s.skipPlies = std::atoi(v);
        else if (a == "--max-plies")
            s.maxPlies = std::atoi(v);
        else if (a == "--win-score")
            s.winScore = std::atoi(v);
        else if (a == "--win-plies")
            s.winPlies = std::atoi(v);
        else if (a == "--eval")
            s.eval = v;
        else
            return false;
    }
    return !s.out.empty() && s.chunks > 0 && s.firstChunk >= 0 && s.firstChunk < s.chunks &&
           s.gamesPerChunk > 0 && s.nodes > 0 && s.randomPlies >= 0 && s.skipPlies >= 0 &&
           s.maxPlies > 0 && s.winScore > 0 && s.winPlies > 0;
}

// splitmix64's finaliser: well-spread seeds from (shard seed, game number).
unsigned long long mix(unsigned long long x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// pos as a record (score and result filled in by the caller); false when it
// has more pieces than a record holds.
bool pack(Record& r) {
    std::memset(&r, 0, sizeof r);
    int n = 0;
    for (int sq64 = 0; sq64 < 64; ++sq64) {
        const int code = mainBoard.pos.board[squareOf(sq64 % 8, sq64 / 8)].type;
        if (code < whitePawn || code > blackRoyal) continue;
        if (n == 32) return false;
        r.occupancy |= 1ull << sq64;
        r.pieces[n / 2] |= static_cast<std::uint8_t>((code - 1) << (4 * (n % 2)));
        ++n;
    }
    r.side = static_cast<std::uint8_t>(mainBoard.pos.side);
    r.fifty = static_cast<std::uint8_t>(mainBoard.pos.fifty < 255 ? mainBoard.pos.fifty : 255);
    r.castling = static_cast<std::uint8_t>(mainBoard.pos.castleFlags);
    return true;
}

// One game (number game of the shard); its kept positions are appended to
// out. Returns the games played (0 when the opening cannot be played on).
int playGame(long long game, const std::vector<std::string>& openings, const Settings& s,
             std::vector<Record>& out) {
    ToolRandom random{mix(s.seed ^ mix(static_cast<unsigned long long>(game))) | 1};
    const std::string& fen = openings[random.next() % openings.size()];
    // 1. Random plies, for games that differ.
    if (!startGame(fen, s.randomPlies, random)) return 0;

    // 2. The engine against itself, until the rules or the adjudication end
    // the game; result is White's: 0, 1 or 2.
    const std::size_t first = out.size();
    int result = 1;
    int winStreak = 0;  // plies in a row with White's score at +W or more (negative: at -W)
    for (int ply = 0;; ++ply) {
        const GameState state = gameState();
        if (state == GameState::mate) {
            result = mainBoard.pos.side == sideWhite ? 0 : 2;
            break;
        }
        if (state != GameState::ongoing || ply >= s.maxPlies) break;
        const MoveScore found = searchNodes(s.nodes);
        const Move move = found.move;
        if (move == 0) break;
        const int score = mainBoard.pos.side == sideWhite ? found.score : -found.score;
        const bool inCheck = squareAttacked(mainBoard, mainBoard.pos.kingSquare[mainBoard.pos.side],
                                            mainBoard.pos.side ^ 1);
        const bool mateScore = score >= strongMateBound || score <= -strongMateBound;
        Record r;
        if (ply >= s.skipPlies && !inCheck && !(move & (flagCapture | flagPromotion)) &&
            !mateScore && pack(r)) {
            r.score = static_cast<std::int16_t>(score);
            r.ply = static_cast<std::uint16_t>(s.randomPlies + ply);
            out.push_back(r);
        }
        winStreak = score >= s.winScore    ? (winStreak > 0 ? winStreak + 1 : 1)
                    : score <= -s.winScore ? (winStreak < 0 ? winStreak - 1 : -1)
                                           : 0;
        if (winStreak >= s.winPlies || winStreak <= -s.winPlies) {
            result = winStreak > 0 ? 2 : 0;
            break;
        }
        makeMove(mainBoard, move);
    }
    for (std::size_t i = first; i < out.size(); ++i)
        out[i].result = static_cast<std::uint8_t>(result);
    return 1;
}

}  // namespace

int toolGendata(int argc, char** argv) {
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(
            stderr,
            "usage: tarn-tool gendata --out DIR [--seed S] [--chunks C] [--first-chunk F]\n"
            "       [--games-per-chunk G] [--nodes K] [--openings FILE]\n"
            "       [--random-plies R] [--skip-plies P] [--max-plies M]\n"
            "       [--win-score W] [--win-plies N] [--eval hce|default|FILE]\n");
        return 2;
    }
    std::vector<std::string> openings;
    if (!readOpenings(s.openings, "gendata", openings)) return 2;
    std::error_code failed;
    std::filesystem::create_directories(s.out, failed);
    if (!std::filesystem::is_directory(s.out, failed)) {
        std::fprintf(stderr, "gendata: cannot make %s\n", s.out.c_str());
        return 2;
    }
    strongUseNnue = s.eval != "hce";
    if (strongUseNnue && s.eval != "default") {
        std::string error;
        if (!nnueLoadFile(s.eval.c_str(), error)) {
            std::fprintf(stderr, "gendata: %s: %s\n", s.eval.c_str(), error.c_str());
            return 2;
        }
    }
    initQuietTable();
    ownBook = 0;
    searchStyle = styleStrong;

    std::vector<Record> records;
    for (int c = s.firstChunk; c < s.chunks; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "/chunk-%06d", c);
        const std::string path = s.out + name + ".bin";
        if (std::filesystem::exists(path, failed)) continue;
        const auto began = std::chrono::steady_clock::now();
        records.clear();
        int games = 0;
        for (int g = 0; g < s.gamesPerChunk; ++g)
            games +=
                playGame(static_cast<long long>(c) * s.gamesPerChunk + g, openings, s, records);
        const std::string temp = s.out + name + ".tmp";
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        const bool written =
            f && std::fwrite(records.data(), sizeof(Record), records.size(), f) == records.size();
        if (f && std::fclose(f) != 0) f = nullptr;
        if (!f || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "gendata: cannot write %s\n", path.c_str());
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "gendata: %s: %d games, %zu positions, %.1f s, %.0f positions/s\n",
                     path.c_str(), games, records.size(), seconds,
                     seconds > 0 ? records.size() / seconds : 0.0);
    }
    return 0;
}
