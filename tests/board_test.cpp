// Rules: perft against an independent engine's counts, make/unmake exactness,
// FEN reading, attacks, move text and user moves.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/dump.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/perft.h"
#include "board/tables.h"
#include "board/usermove.h"
#include "fuzz/board_input.h"
#include "shell/init.h"

namespace {

struct PerftCase {
    std::string fen;
    int depth;
    std::uint64_t count;
};

// Turns a line such as "FEN ;D1 18 ;D2 324" into one case per depth, all with the same fen and
// next to each other. Blank lines and those starting with # are skipped, and so is a depth whose
// count exceeds maxCount. A data file that cannot be opened just adds no cases.
std::vector<PerftCase> loadPerftCases(std::uint64_t maxCount) {
    std::vector<PerftCase> cases;
    for (const char* file : {"/random.epd", "/rules.epd"}) {
        std::ifstream in(std::string(TARN_TEST_DATA) + file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::stringstream fields(line);
            std::string fen, field;
            std::getline(fields, fen, ';');
            // Cuts the blanks left before the first semicolon, so the fen ends with its last
            // field.
            fen.erase(fen.find_last_not_of(' ') + 1);
            while (std::getline(fields, field, ';')) {
                int depth = 0;
                unsigned long long count = 0;
                if (std::sscanf(field.c_str(), " D%d %llu", &depth, &count) == 2 &&
                    count <= maxCount)
                    cases.push_back({fen, depth, count});
            }
        }
    }
    return cases;
}

void buildTables() { init(); }

// Inside this namespace the fixture's name hides the engine's Board type, which has to be written
// ::Board here. The tables are built once for the suite, but the global mainBoard is not reset
// between tests: a test that depends on a position must read it first.
class Board : public testing::Test {
protected:
    static void SetUpTestSuite() { buildTables(); }
};

TEST_F(Board, PerftAgreesWithReferenceCounts) {
    const auto cases = loadPerftCases(1000000);
    // Without this a missing or emptied data file would let the loop below pass with nothing
    // checked.
    ASSERT_GT(cases.size(), 200u);
    for (const auto& c : cases) {
        ASSERT_TRUE(readFen(c.fen.c_str())) << c.fen;
        EXPECT_EQ(perft(c.depth), c.count) << c.fen << " depth " << c.depth;
    }
}

// Walks the legal tree checking, after every make, the incremental key
// against the key from scratch and, after every unmake, the whole position
// bit for bit; counts the kinds of moves met.
struct MoveKinds {
    // promotion is indexed queen, rook, bishop, commoner. A promotion that captures is counted
    // there and in capturingPromotion as well; an en passant capture is kept out of capture.
    int quiet = 0, capture = 0, castleWhite = 0, castleBlack = 0, doubleStep = 0, enPassant = 0,
        promotion[4] = {0, 0, 0, 0}, capturingPromotion = 0;
};

// The board before a move with the changes makeMove recorded (each piece
// taken off where the record says it stood, then each put on): it must be
// the board after the move, cell for cell.
bool changesRebuildTheBoard(const Position& before, const Position& after,
                            const MoveChanges& changes) {
    int type[144];
    for (int sq = 0; sq < 144; ++sq) type[sq] = before.board[sq].type;
    // An entry carries one piece code for both its squares, so a promotion needs two entries: the
    // pawn taken off and the new piece put on. With a captured man that makes three, the largest
    // number allowed.
    if (changes.count < 1 || changes.count > 3) return false;
    for (int k = 0; k < changes.count; ++k) {
        const PieceChange& c = changes.entry[k];
        // Square 0 lies on the border of the 144-cell board, so it can stand for "nowhere": from 0
        // is a piece that appears, to 0 one that leaves.
        if (c.from == 0) continue;
        if (type[c.from] != c.code) return false;
        type[c.from] = pieceEmpty;
    }
    // Pieces are put down only after all are taken off. In a capture the target square still holds
    // the man taken, so placing the capturer first would make the check of that man's code fail.
    for (int k = 0; k < changes.count; ++k) {
        const PieceChange& c = changes.entry[k];
        if (c.to != 0) type[c.to] = c.code;
    }
    for (int sq = 0; sq < 144; ++sq)
        if (type[sq] != after.board[sq].type) return false;
    return true;
}

// Recurses on the global board, so each call must leave it as it found it. The ASSERT macros
// return only from the current call; the caller has to look at HasFatalFailure to stop.
void walkChecked(int depth, MoveKinds& kinds) {
    generateMoves();
    // The ply is kept because makeMove advances it; this node's moves lie from firstIndex[p] up to
    // firstIndex[p + 1].
    const int p = mainBoard.pos.ply;
    for (int i = firstIndex[p]; i < firstIndex[p + 1]; ++i) {
        const Move m = moveStack[i].move;
        const Position before = mainBoard.pos;
        // Must be read before the move is made, as afterwards the mover stands on that square. It
        // is false for en passant, where the target square is empty.
        const bool capturing = mainBoard.pos.board[moveTo(m)].type != pieceEmpty;
        // A nonzero answer means the move was illegal, yet it has still been made on the board.
        // The checks below therefore cover illegal moves too, and unmakeMove is called on both
        // paths; only the counting and the recursion are for legal ones.
        const int illegal = makeMove(mainBoard, m);
        ASSERT_TRUE(positionIsValid(mainBoard)) << moveToText(m);
        ASSERT_TRUE(changesRebuildTheBoard(before, mainBoard.pos,
                                           mainBoard.history[mainBoard.pos.histTop - 1].changes))
            << "the recorded changes of " << moveToText(m);
        if (!illegal) {
            if (m & flagQuiet) ++kinds.quiet;
            if ((m & flagCapture) && !(m & flagEnPassant)) ++kinds.capture;
            // The side to move has already changed: Black to move means it was White who castled.
            if (m & flagCastle)
                ++(mainBoard.pos.side == sideBlack ? kinds.castleWhite : kinds.castleBlack);
            if (m & flagPawnStart) ++kinds.doubleStep;
            if (m & flagEnPassant) ++kinds.enPassant;
            if (m & flagPromotion) {
                const int piece = (m & flagPromoQueen)    ? 0
                                  : (m & flagPromoRook)   ? 1
                                  : (m & flagPromoBishop) ? 2
                                                          : 3;
                ++kinds.promotion[piece];
                if (capturing) ++kinds.capturingPromotion;
            }
            if (depth > 1) walkChecked(depth - 1, kinds);
        }
        unmakeMove(mainBoard);
        ASSERT_EQ(std::memcmp(&before, &mainBoard.pos, sizeof mainBoard.pos), 0)
            << "after " << moveToText(m);
        generateMoves();  // the child overwrote nothing of this list, but regenerate to be sure
    }
}

// Every move of every kind, three plies deep from the test positions: make
// records what it changes, and unmake restores the position bit for bit.
TEST_F(Board, MakeUnmakeRestoresPositionAndKeepsKeyExact) {
    MoveKinds kinds;
    std::vector<std::string> fens;
    // No limit on the count, since only the positions are wanted here. The depths of one line
    // follow each other, so comparing with the last fen is enough to take each line's position
    // once.
    for (const auto& c : loadPerftCases(~0ull))
        if (fens.empty() || fens.back() != c.fen) fens.push_back(c.fen);
    for (const auto& fen : fens) {
        ASSERT_TRUE(readFen(fen.c_str()));
        walkChecked(3, kinds);
        // A failed ASSERT inside walkChecked does not end this test by itself, and the board may
        // be left in the middle of a line. Stop here and name the position.
        if (HasFatalFailure()) FAIL() << fen;
    }
    // These show that the walk really met each kind of move; without them the test could pass on
    // positions that never castle or promote.
    EXPECT_GT(kinds.quiet, 0);
    EXPECT_GT(kinds.capture, 0);
    EXPECT_GT(kinds.castleWhite, 0);
    EXPECT_GT(kinds.castleBlack, 0);
    EXPECT_GT(kinds.doubleStep, 0);
    EXPECT_GT(kinds.enPassant, 0);
    for (int n : kinds.promotion) EXPECT_GT(n, 0);
    EXPECT_GT(kinds.capturingPromotion, 0);
}

TEST_F(Board, StartPositionFields) {
    // Squares are numbered 26 + file + 12 * rank, both from 0: e1 is 26 + 4 = 30 and e8 is 30 + 84
    // = 114. Index 1 is White and 0 Black.
    ASSERT_TRUE(readFen(startFen));
    EXPECT_EQ(mainBoard.pos.kingSquare[1], 30);
    EXPECT_EQ(mainBoard.pos.kingSquare[0], 114);
    EXPECT_EQ(mainBoard.pos.castleFlags, 15);
    EXPECT_EQ(mainBoard.pos.en_pas, 0);
    EXPECT_EQ(mainBoard.pos.side, sideWhite);
    EXPECT_EQ(mainBoard.pos.pieceCount, 32);
    EXPECT_EQ(mainBoard.pos.majors, 16);
    EXPECT_EQ(mainBoard.pos.material[0], 3920);
    EXPECT_EQ(mainBoard.pos.material[1], 3920);
    EXPECT_EQ(mainBoard.pos.pieceList[1], squareOf(0, 0));
    EXPECT_EQ(mainBoard.pos.pieceList[32], squareOf(7, 7));
    generateMoves();
    std::string moves;
    // readFen starts at ply 0, so the list is the first one on the stack. The text compared below
    // pins the order of generation as well as the 18 moves.
    for (int i = firstIndex[0]; i < firstIndex[1]; ++i)
        moves += std::string(moveToText(moveStack[i].move)) + " ";
    EXPECT_EQ(moves,
              "e1f3 e1d3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
              "h2h3 h2h4 ");
}

TEST_F(Board, FenFieldsAsRead) {
    struct Case {
        const char* fen;
        // castle adds 8, 4, 2 and 1 for K, Q, k and q, so "KQxq" gives 8 + 4 + 1 = 13. An en
        // passant square is expected back only when the pawn that stepped stands in front of it
        // and the other side is to move; the last three rows each break this in their own way.
        int side, castle, enPassant, fifty;
    } cases[] = {
        // half-move clock in plies; missing or negative gives 0
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 1", 1, 0, 0, 5},
        {"4k3/8/8/8/8/8/8/4K3 b - - 120 1", 0, 0, 0, 120},
        {"4k3/8/8/8/8/8/8/4K3 w - - -3 1", 1, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 1, 0, 0, 0},
        // castling letters, unknown ones skipped
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQxq - 0 1", 1, 13, 0, 0},
        // en passant kept only where a double step can have left it
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 1, 0, squareOf(3, 5), 0},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 0, 0, squareOf(3, 2), 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", 0, 0, 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 w - d4 0 1", 1, 0, 0, 0},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(readFen(c.fen)) << c.fen;
        EXPECT_EQ(mainBoard.pos.side, c.side) << c.fen;
        EXPECT_EQ(mainBoard.pos.castleFlags, c.castle) << c.fen;
        EXPECT_EQ(mainBoard.pos.en_pas, c.enPassant) << c.fen;
        EXPECT_EQ(mainBoard.pos.fifty, c.fifty) << c.fen;
        EXPECT_TRUE(mainBoard.pos.hashkey == computeKey(mainBoard.pos)) << c.fen;
    }
}

TEST_F(Board, CommonerMayBeWrittenM) {
    ASSERT_TRUE(readFen("rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1"));
    // The whole position is compared, key included, so the letter used must leave no trace.
    const Position withM = mainBoard.pos;
    ASSERT_TRUE(readFen(startFen));
    EXPECT_EQ(std::memcmp(&withM, &mainBoard.pos, sizeof mainBoard.pos), 0);
}

TEST_F(Board, RejectedFenLeavesPositionAsItWas) {
    ASSERT_TRUE(readFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1"));
    int promoted;
    // parseUserMove also plays the move, so the position to be preserved is one with a move behind
    // it rather than one fresh from readFen.
    ASSERT_GE(parseUserMove("e1f3", promoted), 0);
    const Position before = mainBoard.pos;
    // In turn: two white royal knights, no black one, nine black pawns, an empty text and a board
    // without men.
    for (const char* bad : {"4k3/8/8/8/8/8/8/4KK2 w - - 0 1", "8/8/8/8/8/8/8/4K3 w - - 0 1",
                            "4k3/pppppppp/p7/8/8/8/8/4K3 b - - 0 1", "", "8/8/8/8/8/8/8/8"}) {
        EXPECT_FALSE(readFen(bad)) << bad;
        EXPECT_EQ(std::memcmp(&before, &mainBoard.pos, sizeof mainBoard.pos), 0) << bad;
    }
}

TEST_F(Board, TextEndingAfterBoardKeepsSideAndClearsTheRest) {
    // Leaves Black to move and a clock of 9, so that the second reading can show the side kept and
    // the clock cleared. The second board has royal knights and rooks at home, so its missing
    // castling rights come from the missing field, not from the men.
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/8/4K3 b KQ e3 9 1"));
    ASSERT_TRUE(readFen("r3k2r/8/8/8/8/8/8/R3K2R"));
    EXPECT_EQ(mainBoard.pos.side, sideBlack);
    EXPECT_EQ(mainBoard.pos.castleFlags, 0);
    EXPECT_EQ(mainBoard.pos.en_pas, 0);
    EXPECT_EQ(mainBoard.pos.fifty, 0);
}

TEST_F(Board, AttacksOfEachPiece) {
    struct Case {
        const char* fen;
        const char* square;
        // bySide is the attacking side, 0 Black and 1 White, whichever side is to move in the fen.
        int bySide, attacked;
    } cases[] = {
        {"4k3/8/8/4n3/8/8/8/4K3 w - - 0 1", "d4", 0, 1},  // commoner steps like a king
        {"4k3/8/8/4n3/8/8/8/4K3 w - - 0 1", "e3", 0, 0},
        {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", "f3", 1, 1},  // royal piece jumps like a knight
        {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", "g2", 1, 0},
        {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", "f1", 1, 0},
        {"4k3/8/8/8/n7/8/8/R3K3 w - - 0 1", "a5", 1, 0},  // ray blocked
        {"4k3/8/8/8/n7/8/8/R3K3 w - - 0 1", "a4", 1, 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "d5", 1, 1},  // pawn attacks diagonally only
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e5", 1, 0},
        {"4k3/8/8/8/8/8/8/b3K3 w - - 0 1", "h8", 0, 1},  // bishop along the long diagonal
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", "d1", 0, 1},  // queen along the rank
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", "f1", 0, 0},  // beyond the first piece
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(readFen(c.fen));
        const Square sq = squareOf(c.square[0] - 'a', c.square[1] - '1');
        EXPECT_EQ(squareAttacked(mainBoard, sq, c.bySide), c.attacked) << c.fen << " " << c.square;
    }
    ASSERT_TRUE(readFen(startFen));
    // Ranks count from 0: 2 is the third rank, which White's pawns cover from end to end, and 4 is
    // the fifth, out of reach of both sides' men at the start.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(squareAttacked(mainBoard, squareOf(f, 2), sideWhite), 1);
        EXPECT_EQ(squareAttacked(mainBoard, squareOf(f, 4), sideWhite), 0);
        EXPECT_EQ(squareAttacked(mainBoard, squareOf(f, 4), sideBlack), 0);
    }
}

TEST_F(Board, MoveTextAndStaticTables) {
    // Read in hex pairs, the word is 4, 2A, 42: flags, then from 42 (e2), then to 66 (e4). The
    // next one holds 1E and 20, that is 30 (e1) and 32 (g1).
    EXPECT_STREQ(moveToText(0x42A42), "e2e4");
    EXPECT_STREQ(moveToText(0x21E20), "e1g1");
    const Square a7 = squareOf(0, 6), a8 = squareOf(0, 7);
    EXPECT_STREQ(moveToText(makeMoveWord(a7, a8, 0x600000)), "a7a8q");
    EXPECT_STREQ(moveToText(makeMoveWord(a7, a8, 0x2200000)), "a7a8m");
    EXPECT_STREQ(moveToText(0), "0000");
    EXPECT_STREQ(squareName(54), "e3");
    EXPECT_STREQ(squareName(0), "");
    // Flipping twice must give back every cell, those of the border included.
    for (int s = 0; s < 144; ++s) EXPECT_EQ(flipSquare[flipSquare[s]], s);
}

TEST_F(Board, UserMovesMatchGeneratedLegalMoves) {
    ASSERT_TRUE(readFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
    // Starts at a value no answer uses, so the 0 expected below proves that a refused move clears
    // it too.
    int promoted = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parseUserMove("a7a8", promoted), -1);  // a promotion needs its letter
    EXPECT_EQ(promoted, 0);
    EXPECT_EQ(parseUserMove("E2E4", promoted), -1);
    // The capture spans both refusals, so this also checks that a promotion without its letter
    // prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nILLEGAL PARSE : E2E4\n");
    for (const char* text : {"a7a8m", "a7a8n"}) {
        // Read again for each text, because the accepted move has been played on mainBoard.
        ASSERT_TRUE(readFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
        ASSERT_GE(parseUserMove(text, promoted), 0) << text;
        EXPECT_EQ(promoted, 1);
        EXPECT_EQ(mainBoard.pos.board[squareOf(0, 7)].type, whiteCommoner) << text;
    }
    // A move into check is refused and changes nothing.
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/r7/4K3 w - - 0 1"));
    const Position before = mainBoard.pos;
    testing::internal::CaptureStdout();
    // The royal knight jumps to c2, which the rook on a2 attacks along the rank.
    EXPECT_EQ(parseUserMove("e1c2", promoted), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nillegal move!\n");
    EXPECT_EQ(std::memcmp(&before, &mainBoard.pos, sizeof mainBoard.pos), 0);

    // The quiet check tells why, and plays nothing.
    struct Case {
        const char* fen;
        const char* text;
        UserMove answer;
    } cases[] = {
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1c2", UserMove::intoCheck},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1d3", UserMove::legal},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", UserMove::noSuchMove},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "zz", UserMove::notAMove},
        {"k7/8/8/8/4r3/8/P7/4K3 w - - 0 1", "a2a3", UserMove::staysInCheck},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", UserMove::noSuchMove},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", UserMove::legal},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readFen(c.fen));
        const Position start = mainBoard.pos;
        // Preset to a nonzero word, so the test sees it set to 0 for every answer but legal.
        Move move = 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(checkUserMove(c.text, move), c.answer) << c.fen << " " << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(move != 0, c.answer == UserMove::legal) << c.text;
        EXPECT_EQ(std::memcmp(&start, &mainBoard.pos, sizeof mainBoard.pos), 0) << c.text;
    }
}

TEST_F(Board, CastlingMovesTheRook) {
    ASSERT_TRUE(readFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    int promoted;
    ASSERT_GE(parseUserMove("e1g1", promoted), 0);
    EXPECT_EQ(mainBoard.pos.board[squareOf(6, 0)].type, whiteRoyal);
    EXPECT_EQ(mainBoard.pos.board[squareOf(5, 0)].type, whiteRook);
    EXPECT_EQ(mainBoard.pos.board[squareOf(7, 0)].type, pieceEmpty);
    // White's two rights, 8 and 4, are gone from 15; Black's 2 and 1 remain until it castles in
    // turn.
    EXPECT_EQ(mainBoard.pos.castleFlags, 3);
    ASSERT_GE(parseUserMove("e8c8", promoted), 0);
    EXPECT_EQ(mainBoard.pos.board[squareOf(3, 7)].type, blackRook);
    EXPECT_EQ(mainBoard.pos.castleFlags, 0);
}

TEST_F(Board, CastlingRightsEndWithAMoveFromOrToAHomeSquare) {
    struct Case {
        const char* moves;
        // A right ends when a man leaves its home square or is taken there: h1h8 costs White K and
        // Black k, and leaves "Qq".
        const char* rights;  // as the board dump writes them
    } cases[] = {
        {"a1a2", "Kkq"},    {"h1h2", "Qkq"},     {"e1d3", "kq"},      {"e1c2 e8d6", ""},
        {"h1h8", "Qq"},     {"a1a8", "Kk"},      {"a1a2 a8a7", "Kk"}, {"e1g1", "kq"},
        {"a1b1 e8g8", "K"}, {"h1g1 h8g8", "Qq"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
        std::string moves = c.moves;
        // Moves are four characters and a blank apart, hence steps of 5; a move with a promotion
        // letter would not fit this table.
        for (std::size_t at = 0; at < moves.size(); at += 5) {
            int promoted;
            ASSERT_GE(parseUserMove(moves.substr(at, 4).c_str(), promoted), 0) << c.moves;
        }
        const char letters[] = "KQkq";  // bits 8, 4, 2, 1
        std::string rights;
        for (int i = 0; i < 4; ++i)
            if (mainBoard.pos.castleFlags & (8 >> i)) rights += letters[i];
        EXPECT_EQ(rights, c.rights) << c.moves;
    }
}

// A board copied with the last undo records of a game is a board of its
// own: it takes back the moves it was given, each to the game's position
// before it, and moves played on it leave the game as it was.
TEST_F(Board, ACopiedBoardTakesBackTheMovesItWasGivenAndLeavesTheGameAlone) {
    ASSERT_TRUE(readFen(startFen));
    const char* moves[] = {"e2e4", "e7e5", "e1f3", "e8f6", "f3e1"};
    HashKey keys[6];  // [i]: the key before move i; [5] after the last
    int promoted;
    for (int i = 0; i < 5; ++i) {
        keys[i] = mainBoard.pos.hashkey;
        ASSERT_GE(parseUserMove(moves[i], promoted), 0) << moves[i];
    }
    keys[5] = mainBoard.pos.hashkey;
    const Position game = mainBoard.pos;
    static ::Board copy;  // 2.3 MB: not on the stack
    // No records, some, exactly the five moves played, and more than there are: the copy then
    // keeps the smaller of the two numbers. The same copy is used again each round, so copyBoard
    // must also overwrite the move left on it by the round before.
    for (int records : {0, 3, 5, 9}) {
        copyBoard(copy, mainBoard, records);
        const int kept = records < 5 ? records : 5;
        ASSERT_EQ(copy.pos.histTop, kept) << records;
        ASSERT_TRUE(copy.pos.hashkey == keys[5] && positionIsValid(copy)) << records;
        for (int i = 0; i < kept; ++i) {
            unmakeMove(copy);
            // The first move taken back leads to keys[4], the key before the fifth move, and so on
            // down.
            EXPECT_TRUE(copy.pos.hashkey == keys[4 - i] && positionIsValid(copy))
                << records << " records, " << i + 1 << " taken back";
        }
        MoveScore list[maxMovesPerList];
        const int n = generateMovesTo(copy, list, false);
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i) {
            makeMove(copy, list[i].move);
            unmakeMove(copy);
        }
        // This move is left on the copy, so the two boards differ when the game's position is
        // compared.
        makeMove(copy, list[0].move);
        EXPECT_EQ(std::memcmp(&game, &mainBoard.pos, sizeof game), 0) << records;
    }
}

// A very long game entered move by move: every array stays in bounds and the
// repetition record still reaches back to the last capture or pawn move.
TEST_F(Board, LongGamesStayInBounds) {
    ASSERT_TRUE(readFen(startFen));
    int promoted;
    const char* cycle[] = {"e1f3", "e8f6", "f3e1", "f6e8"};
    // Four plies bring the men back to where they were, so the game can go on without a capture or
    // pawn move. Three times historySize moves are played, more than the record can hold at once.
    for (int i = 0; i < 3 * historySize; ++i) {
        ASSERT_GE(parseUserMove(cycle[i % 4], promoted), 0) << i;
        ASSERT_LT(mainBoard.pos.histTop, historySize);
    }
    int seen = 0;
    // The position recurs every fourth ply, so over 1000 matches take about 4000 records still
    // held.
    for (int i = 0; i < mainBoard.pos.histTop; ++i)
        seen += mainBoard.history[i].hashkey == mainBoard.pos.hashkey;
    EXPECT_GT(seen, 1000);
    // 18 replies to each of 18 moves, the count from the start position: castling is blocked this
    // early, so the rights lost in the game do not change it.
    EXPECT_EQ(perft(2), 324u);
}

TEST_F(Board, BoardDumpOfTheStartPosition) {
    ASSERT_TRUE(readFen(startFen));
    testing::internal::CaptureStdout();
    printBoard();
    const std::string dump = testing::internal::GetCapturedStdout();
    // One line break and eight cells of three characters make the 25.
    EXPECT_EQ(dump.substr(0, 25), "\n  r  n  b  q  k  b  n  r");
    // The two searches stop before the hash key's value and resume after it, so the layout is
    // pinned but not the key.
    EXPECT_NE(dump.find("\n  R  N  B  Q  K  B  N  R\n Castle Flags KQkq\n en_pas \n hashkey "),
              std::string::npos);
    EXPECT_NE(dump.find("\n side = w\n majors = 16\n ply = 0\n wk = e1\n bk = e8\n white "
                        "material = 3920 black material = 3920 (diff = 0)\n fifty = 0\n\n"),
              std::string::npos);
}

// Inputs the fuzzer found interesting replay without a broken invariant.
TEST_F(Board, FuzzCorpusReplays) {
    std::ifstream list(std::string(TARN_TEST_DATA) + "/fuzz-corpus/INDEX");
    std::string name;
    int replayed = 0;
    // Keeps whatever the replays print out of the test's output; the text is dropped at the end.
    testing::internal::CaptureStdout();
    while (std::getline(list, name)) {
        std::ifstream in(std::string(TARN_TEST_DATA) + "/fuzz-corpus/" + name, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_TRUE(runBoardInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))
            << name;
        ++replayed;
    }
    testing::internal::GetCapturedStdout();
    // Fails the test when the index is missing or empty, as the loop would then have checked
    // nothing.
    EXPECT_GT(replayed, 0);
}

}  // namespace
