// tests/fuzz/board_input.cpp
#include "board_input.h"

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/perft.h"
#include "board/tables.h"
#include "board/usermove.h"

// Loads the first line into the global board, feeds each later word to the move parsers, whose
// results are ignored, and rechecks the position after each one. The tables are built once per
// process, on the first call.
bool runBoardInput(const std::uint8_t* data, std::size_t size) {
    static bool tablesBuilt = false;
    if (!tablesBuilt) {
        buildBoardTables();
        tablesBuilt = true;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = text.find('\n');
    const std::string fen = text.substr(0, lineEnd);
    // Without the test, npos + 1 would wrap to 0 and the FEN would be read again as moves.
    const std::string moves = lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1);

    readFen(startFen);
    readFen(fen.c_str());
    if (!positionIsValid(mainBoard)) return false;

    std::size_t at = 0;
    // strchr also matches the terminating zero, so a zero byte separates moves too.
    while (at < moves.size()) {
        while (at < moves.size() && std::strchr(" \t\r\n", moves[at])) ++at;
        std::size_t stop = at;
        while (stop < moves.size() && !std::strchr(" \t\r\n", moves[stop])) ++stop;
        // Only trailing separators were left.
        if (stop == at) break;
        const std::string move = moves.substr(at, stop - at);
        at = stop;
        int promoted;
        parseUserMove(move.c_str(), promoted);
        Move legal;
        checkUserMove(move.c_str(), legal);
        findMove(move.c_str());
        if (!positionIsValid(mainBoard)) return false;
    }
    const HashKey before = mainBoard.pos.hashkey;
    perft(2);
    return mainBoard.pos.hashkey == before;
}
