// eval_tool.cpp: "tarn-tool eval FEN" prints the static evaluation;
// "tarn-tool eval --bench FILE [REPEATS]" times it over the positions of an
// EPD file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "classic/eval.h"
#include "strong/eval.h"
#include "tool.h"

namespace {

// The FEN of an EPD line (the text before the first ';'), or "" for a
// comment or blank line.
std::string fenOfLine(const char* line) {
    // strcspn stops at the first of the three characters, or at the end of the string. "FEN ;D1
    // 20" thus yields "FEN " and the loop below trims the blank.
    std::string text(line, std::strcspn(line, ";\r\n"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // npos, for a line with nothing but blanks, must be tested before text[start] is read.
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') return "";
    return text.substr(start);
}

// Takes the evaluation as a function without arguments, so both styles share one timing loop over
// the global board. An unreadable FEN ends the run with 2 and no summary.
int benchEval(const char* file, long repeats, int (*evaluation)()) {
    std::FILE* in = std::fopen(file, "r");
    if (in == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", file);
        return 2;
    }
    std::vector<std::string> fens;
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::string fen = fenOfLine(line);
        if (!fen.empty()) fens.push_back(fen);
    }
    std::fclose(in);

    long evaluations = 0;
    long long checksum = 0;
    double seconds = 0;
    // The whole file is in memory by now, so reading it does not count towards the time.
    for (const std::string& fen : fens) {
        if (!readFen(fen.c_str())) {
            std::fprintf(stderr, "bad FEN: %s\n", fen.c_str());
            return 2;
        }
        auto start = std::chrono::steady_clock::now();
        // Summing the scores uses each result and lets two runs be compared. The sum grows with
        // repeats: scores 10, -20 and 30 at 100 repeats give 2000.
        for (long i = 0; i < repeats; ++i) checksum += evaluation();
        auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        evaluations += repeats;
    }
    std::printf("positions: %zu\n", fens.size());
    std::printf("evaluations: %ld\n", evaluations);
    std::printf("checksum: %lld\n", checksum);
    std::printf("seconds: %.3f\n", seconds);
    // A file without positions leaves seconds at 0, and the speed is then printed as 0.
    std::printf("evaluations per second: %.0f\n", seconds > 0 ? evaluations / seconds : 0.0);
    return 0;
}

}  // namespace

int toolEval(int argc, char** argv) {
    // "--style strong" first: the strong style's evaluation.
    bool strong = false;
    if (argc >= 3 && std::strcmp(argv[1], "--style") == 0) {
        strong = std::strcmp(argv[2], "strong") == 0;
        if (!strong && std::strcmp(argv[2], "classic") != 0) {
            std::fprintf(stderr, "eval: STYLE must be classic or strong\n");
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--bench") == 0) {
        // strtol gives 0 for text that is not a number, which the check below rejects. argv[3]
        // exists whenever that check fails, because the default is positive.
        long repeats = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 100000;
        if (repeats <= 0) {
            std::fprintf(stderr, "bad repeat count: %s\n", argv[3]);
            return 2;
        }
        // The lambda captures nothing, so it converts to the same plain function pointer type as
        // evaluate.
        return benchEval(argv[2], repeats,
                         strong ? [] { return strongEvaluate(mainBoard); } : evaluate);
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: tarn-tool eval [--style classic|strong] \"FEN\"\n"
                     "       tarn-tool eval [--style classic|strong] --bench FILE [REPEATS]\n");
        return 2;
    }
    // A FEN given unquoted arrives as several words.
    std::string fen = argv[1];
    // The words are joined again with single spaces. A quoted FEN is argv[1] alone and the loop
    // does not run.
    for (int i = 2; i < argc; ++i) fen += std::string(" ") + argv[i];
    if (!readFen(fen.c_str())) {
        std::fprintf(stderr, "bad FEN: %s\n", fen.c_str());
        return 2;
    }
    // The strong score is from the side to move's view, so a positive number with Black to move
    // favours Black.
    if (strong) {
        std::printf("phase %d\n", strongPhase(mainBoard));
        std::printf("%d\n", strongEvaluate(mainBoard));
        return 0;
    }
    // evaluate() has to run before the prints, which show the parts held in evalState beside the
    // score.
    int score = evaluate();
    const EvalState& e = evalState;
    std::printf("phase %d\n", evalPhase());
    std::printf("opening white %d black %d\n", e.mgWhite, e.mgBlack);
    std::printf("endgame white %d black %d\n", e.egWhite, e.egBlack);
    std::printf("%d\n", score);
    return 0;
}
