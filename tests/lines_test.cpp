// The lines the engine reports, checked against the rules: through the
// engine binary under UCI, in both styles, every move of every line is legal
// in turn and a line ends where the game ends (a mate has no move after it).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/usermove.h"
#include "eval/gameend.h"
#include "protocol_test_helpers.h"
#include "shell/init.h"

namespace {

struct Report {
    std::string line;             // the info line
    std::vector<std::string> pv;  // its moves
};

// Every info line with a pv in out.
std::vector<Report> reportedLines(const std::string& out) {
    std::vector<Report> lines;
    std::istringstream in(out);
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind("info ", 0) != 0) continue;
        const std::size_t at = text.find(" pv ");
        if (at == std::string::npos) continue;
        Report r{text, {}};
        std::istringstream moves(text.substr(at + 4));
        for (std::string m; moves >> m;) r.pv.push_back(m);
        lines.push_back(r);
    }
    return lines;
}

// Empty when every move of pv is legal in turn from fen; else what is wrong.
// mated: the position after the line is a mate.
std::string playLine(const std::string& fen, const std::vector<std::string>& pv, bool& mated) {
    if (!readFen(fen.c_str())) return "bad FEN";
    for (std::size_t i = 0; i < pv.size(); ++i) {
        Move move = 0;
        if (checkUserMove(pv[i].c_str(), move) != UserMove::legal)
            return "move " + std::to_string(i + 1) + " (" + pv[i] + ") cannot be played";
        makeMove(mainBoard, move);
    }
    mated = gameState() == GameState::mate;
    return "";
}

// The FENs of the random positions of the perft table.
std::vector<std::string> randomPositions() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(TARN_TEST_DATA) + "/random.epd");
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        fens.push_back(text.substr(0, text.find(" ;")));
    }
    return fens;
}

TEST(ReportedLines, EveryMoveIsLegalAndTheLineEndsWithTheGame) {
    init();
    // A mate in five for black whose line the strong style once went on
    // past the mate with moves that cannot be played.
    const std::string mateInFive =
        "rm3bmr/ppp2p1p/3p2p1/4p2k/q1PBP1b1/1P1P2P1/P4PBP/RM1QK1MR b KQ - 2 9";
    std::vector<std::string> fens = randomPositions();
    ASSERT_GE(fens.size(), 40u);
    fens.resize(40);
    fens.insert(fens.begin(), mateInFive);
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "Strong" : "Classic");
        prototest::Session s;
        s.send(std::string("uci\n") + (strong ? "setoption name Style value Strong\n" : "") +
               "setoption name MultiPV value 2\nisready\n");
        s.until("readyok\n");
        int checked = 0;
        for (const std::string& fen : fens) {
            s.send("ucinewgame\nposition fen " + fen + "\ngo depth " + (strong ? "9" : "6") + "\n");
            const std::string out = s.lineWith("bestmove");
            for (const Report& r : reportedLines(out)) {
                bool mated = false;
                const std::string fault = playLine(fen, r.pv, mated);
                EXPECT_EQ(fault, "") << fen << "\n" << r.line;
                if (fen == mateInFive && r.line.find("score mate 5 ") != std::string::npos) {
                    EXPECT_TRUE(mated) << r.line;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 80);
        s.send("quit\n");
        s.end();
    }
}

}  // namespace
