// referee_tool.cpp: "tarn-tool referee", the engine's rules as a standing
// process for match runners. It reads one command a line on standard input
// and writes exactly one answer line for each (empty lines get none):
//
//   position fen FEN [moves M ...]   -> ok | illegal M | error ...
//                                       (a FEN whose side not to move is in
//                                       check is an error)
//   position startpos [moves M ...]  -> ok | illegal M
//   legal                            -> legal M1 M2 ...  (sorted)
//   status                           -> ongoing | mate | stalemate | fifty
//                                       | repetition | insufficient
//   fen                              -> the current FEN (commoner N/n)
//   quit                             -> ends the process (no answer)
//
// A rejected position command leaves the position as it was before it.
// Moves are Tarn's coordinate text; a commoner promotion may end in m or n
// and is listed with m. Nothing else is ever written to standard output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/tables.h"
#include "eval/gameend.h"
#include "tool.h"

namespace {

// The game the referee holds: where it started and what was played since.
// Written only by setUp; kept so that a rejected command can be undone by
// setting the old game up again.
struct RefereeGame {
    std::string fen;                 // the FEN as given (startFen for startpos), "" = none yet
    std::vector<std::string> moves;  // the moves played, lower case, promotion to the commoner m
    int fullMove;                    // move number of the current position
};
RefereeGame game{"", {}, 1};

// Lower case, and a commoner promotion written with n as Tarn writes it (m).
std::string normalMoveText(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (text.size() == 5 && text[4] == 'n') text[4] = 'm';
    return text;
}

// The legal move text names, or 0.
Move findLegal(const std::string& text) {
    const std::string wanted = normalMoveText(text);
    for (Move m : legalMoves())
        if (wanted == moveToText(m)) return m;
    return 0;
}

// The sixth FEN field when it is a positive number, else 1 (Tarn's position
// record keeps no move number, so the referee counts it itself).
int fullMoveOf(const std::string& fen) {
    std::istringstream fields(fen);
    std::string field;
    for (int i = 0; i < 6 && fields >> field; ++i)
        if (i == 5) {
            char* end;
            const long n = std::strtol(field.c_str(), &end, 10);
            if (*end == 0 && n > 0 && n < 100000) return static_cast<int>(n);
        }
    return 1;
}

// Sets the main board to fen and plays moves. When fen is the game's and moves extend
// its moves, only the new moves are played (a runner resends the whole game
// after every move). On success the game record becomes this game and the
// answer is "ok"; otherwise the answer names the fault and the board is as before.
std::string setUp(const std::string& fen, const std::vector<std::string>& moves) {
    // 1. Continue the game, or start from the FEN.
    const bool continues = fen == game.fen && moves.size() >= game.moves.size() &&
                           std::equal(game.moves.begin(), game.moves.end(), moves.begin());
    std::size_t played = continues ? game.moves.size() : 0;
    int fullMove = continues ? game.fullMove : fullMoveOf(fen);
    if (!continues && !readFen(fen.c_str())) return "error bad fen";
    // The reader takes a position whose side not to move is in check; no
    // game can start from one (its first move could take a royal knight).
    const int mover = mainBoard.pos.side;
    if (!continues && squareAttacked(mainBoard, mainBoard.pos.kingSquare[1 - mover], mover)) {
        const RefereeGame old = game;
        game.fen.clear();
        if (!old.fen.empty()) setUp(old.fen, old.moves);
        return "error side not to move in check";
    }

    // 2. Each move must be one of the legal moves.
    for (std::size_t i = played; i < moves.size(); ++i) {
        const Move m = findLegal(moves[i]);
        if (m == 0) {
            const std::string answer = "illegal " + moves[i];
            // 3. Back to the game as it was.
            if (continues) {
                for (; i > played; --i) unmakeMove(mainBoard);
            } else {
                const RefereeGame old = game;
                game.fen.clear();
                setUp(old.fen, old.moves);
            }
            return answer;
        }
        trimHistory(mainBoard);
        makeMove(mainBoard, m);
        if (mainBoard.pos.side == sideWhite) ++fullMove;
    }
    game = RefereeGame{fen, moves, fullMove};
    return "ok";
}

// "position fen FEN [moves ...]" or "position startpos [moves ...]", as words.
std::string positionCommand(const std::vector<std::string>& words) {
    std::size_t at = 1;
    std::string fen;
    if (at < words.size() && words[at] == "startpos") {
        fen = startFen;
        ++at;
    } else if (at < words.size() && words[at] == "fen") {
        for (++at; at < words.size() && words[at] != "moves"; ++at)
            fen += (fen.empty() ? "" : " ") + words[at];
    } else {
        return "error position needs fen or startpos";
    }
    std::vector<std::string> moves;
    if (at < words.size() && words[at] == "moves")
        moves.assign(words.begin() + static_cast<long>(at) + 1, words.end());
    else if (at < words.size())
        return "error unexpected " + words[at];

    for (std::string& m : moves) m = normalMoveText(m);
    return setUp(fen, moves);
}

std::string legalCommand() {
    std::vector<std::string> texts;
    for (Move m : legalMoves()) texts.push_back(moveToText(m));
    std::sort(texts.begin(), texts.end());
    std::string answer = "legal";
    for (const std::string& t : texts) answer += " " + t;
    return answer;
}

std::string statusCommand() {
    switch (gameState()) {
        case GameState::mate:
            return "mate";
        case GameState::stalemate:
            return "stalemate";
        case GameState::fifty:
            return "fifty";
        case GameState::repetition:
            return "repetition";
        case GameState::insufficient:
            return "insufficient";
        case GameState::ongoing:
            break;
    }
    return "ongoing";
}

std::string fenCommand() {
    char fen[128];
    writeFen(fen, sizeof fen, game.fullMove);
    return fen;
}

}  // namespace

int toolReferee(int, char**) {
    setUp(startFen, {});
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        const std::string& command = words[0];
        std::string answer;
        if (command == "quit") break;
        if (command == "position")
            answer = positionCommand(words);
        else if (command == "legal")
            answer = legalCommand();
        else if (command == "status")
            answer = statusCommand();
        else if (command == "fen")
            answer = fenCommand();
        else
            answer = "error unknown command " + command;
        std::fputs(answer.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
