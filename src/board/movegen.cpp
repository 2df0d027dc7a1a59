// board/movegen.cpp: pseudo-legal moves and captures with their ordering
// scores, appended piece by piece in piece-list order.
#include "board/movegen.h"

#include <initializer_list>

#include "board/attack.h"
#include "board/tables.h"

// Lists the pseudo-legal moves of the side to move by walking the piece list and appending each
// move with its ordering score through the board's cursor. generateMoves and generateCaptures put
// the main board's lists end to end in one shared stack, so the list of a ply must be complete
// before that of the next begins; the other generators write to the caller's array and return the
// count. Whether a move leaves the royal piece attacked is not tested here, except for castling:
// makeMove reports it.
MoveScore moveStack[moveStackSize];
// The list of ply p runs from firstIndex[p] up to, not including, firstIndex[p + 1], so ply
// lastListPly needs one entry more. readFen sets entry 0 to 0.
int firstIndex[lastListPly + 2];
// Indexed by from and to square alone, so both sides and all piece types share an entry.
int historyScore[144][144];

namespace {

// Quiet-move ordering tables, White's view, rank 8 first.
// clang-format off
constexpr std::array<int, 64> ordPawnEnd64 = {
     0,  0,  0,  0,  0,  0,  0,  0,
    40, 45, 50, 55, 55, 50, 45, 40,
    25, 30, 35, 40, 40, 35, 30, 25,
    15, 20, 25, 30, 30, 25, 20, 15,
    10, 15, 20, 25, 25, 20, 15, 10,
     5, 10, 15, 20, 20, 15, 10,  5,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};
// Only the difference between two squares counts: e2 to e4 scores 40 - 10 = 30, a2 to a4 scores 5
// - 10 = -5.
constexpr std::array<int, 64> ordPawnOpen64 = {
     0,  0,  0,  0,  0,  0,  0,  0,
    15, 20, 38, 48, 48, 38, 20, 15,
    10, 15, 33, 43, 43, 33, 15, 10,
     5, 10, 30, 40, 40, 30, 10,  5,
     5, 10, 30, 40, 40, 30, 10,  5,
     5, 10, 15, 15, 15, 15, 10,  5,
    10, 10, 10, 10, 10, 10, 10, 10,
     0,  0,  0,  0,  0,  0,  0,  0,
};
// The same read from either side of the board, as is the bishop table, so both colours use them
// without mirroring.
constexpr std::array<int, 64> ordCommoner64 = {
     0,  2,  5,  5,  5,  5,  2,  0,
     2,  7, 10, 15, 15, 10,  7,  2,
     5, 10, 18, 20, 20, 18, 10,  5,
     5, 12, 20, 40, 40, 20, 12,  5,
     5, 12, 20, 40, 40, 20, 12,  5,
     5, 10, 18, 20, 20, 18, 10,  5,
     2,  7, 10, 15, 15, 10,  7,  2,
     0,  2,  5,  5,  5,  5,  2,  0,
};
constexpr std::array<int, 64> ordBishop64 = {
     0,  2,  5,  5,  5,  5,  2,  0,
     2, 30, 15, 18, 18, 15, 30,  2,
     5, 15, 30, 20, 20, 30, 15,  5,
     5, 10, 20, 40, 40, 20, 10,  5,
     5, 10, 20, 40, 40, 20, 10,  5,
     5, 15, 30, 20, 20, 30, 15,  5,
     2, 30, 15, 18, 18, 15, 30,  2,
     0,  2,  5,  5,  5,  5,  2,  0,
};
constexpr std::array<int, 64> ordRook64 = {
    27, 29, 31, 33, 33, 31, 29, 27,
    27, 29, 31, 33, 33, 31, 29, 27,
    12, 14, 16, 18, 18, 16, 14, 12,
     0,  2,  3,  4,  4,  3,  2,  0,
     0,  2,  3,  4,  4,  3,  2,  0,
     0,  2,  3,  4,  4,  3,  2,  0,
     0,  2,  3,  4,  4,  3,  2,  0,
     5,  7,  9, 11, 11,  9,  7,  5,
};
constexpr std::array<int, 64> ordQueen64 = {
    16, 17, 18, 19, 19, 18, 17, 16,
    16, 17, 18, 19, 19, 18, 17, 16,
     9, 10, 11, 12, 12, 11, 10,  9,
     7,  8,  9, 10, 10,  9,  8,  7,
     6,  7,  8,  9,  9,  8,  7,  6,
     5,  6,  7,  8,  8,  7,  6,  5,
     4,  5,  6,  7,  7,  6,  5,  4,
     3,  4,  5,  6,  6,  5,  4,  3,
};
constexpr std::array<int, 64> ordRoyalEnd64 = {
     0, 10, 10, 10, 10, 10,  5,  0,
     5, 15, 20, 20, 20, 20, 15,  5,
    10, 20, 25, 30, 30, 25, 20, 10,
    10, 20, 30, 40, 40, 30, 20, 10,
    10, 20, 30, 40, 40, 30, 20, 10,
    10, 20, 25, 30, 30, 25, 20, 10,
     5, 15, 20, 20, 20, 20, 15,  5,
     0,  5, 10, 10, 10, 10,  5,  0,
};
// The start square e1 is worth 0, so castling to g1 or c1 gains 100, while stepping from g1 up to
// f2 loses 100.
constexpr std::array<int, 64> ordRoyalOpen64 = {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
    80, 90,100,  0,  0,  0,100, 80,
};
// clang-format on

constexpr std::array<int, 144> mirrored(const std::array<int, 144>& t) {
    std::array<int, 144> m{};
    for (int s = 0; s < 144; ++s) m[s] = t[flipSquare[s]];
    return m;
}

// ordTable[set][code]: set 0 while majors < 5, set 1 otherwise. Black pawns,
// rooks, queens and (in set 1) royal pieces read the mirrored white table.
using OrderTables = std::array<std::array<std::array<int, 144>, 14>, 2>;
// Codes that get no table here keep zeros from the initializer.
constexpr OrderTables buildOrderTables() {
    OrderTables t{};
    for (int set = 0; set < 2; ++set) {
        auto pawn = toMailbox(set ? ordPawnOpen64 : ordPawnEnd64);
        auto royal = toMailbox(set ? ordRoyalOpen64 : ordRoyalEnd64);
        t[set][whitePawn] = pawn;
        t[set][blackPawn] = mirrored(pawn);
        t[set][whiteCommoner] = t[set][blackCommoner] = toMailbox(ordCommoner64);
        t[set][whiteBishop] = t[set][blackBishop] = toMailbox(ordBishop64);
        t[set][whiteRook] = toMailbox(ordRook64);
        t[set][blackRook] = mirrored(toMailbox(ordRook64));
        t[set][whiteQueen] = toMailbox(ordQueen64);
        t[set][blackQueen] = mirrored(toMailbox(ordQueen64));
        t[set][whiteRoyal] = royal;
        t[set][blackRoyal] = set ? mirrored(royal) : royal;
    }
    return t;
}
constexpr OrderTables ordTable = buildOrderTables();
// These two pin the mirroring: g1 for White and g8 for Black both read 100.
static_assert(ordTable[1][whiteRoyal][squareOf(6, 0)] == 100);
static_assert(ordTable[1][blackRoyal][squareOf(6, 7)] == 100);
// Pins that Black's royal piece reads the end table unmirrored: b8 holds 10, where a mirrored
// table would give b1's 5.
static_assert(ordTable[0][blackRoyal][squareOf(1, 7)] == 10);

constexpr Move promoQueen = flagPromotion | flagPromoQueen;
constexpr Move promoRook = flagPromotion | flagPromoRook;
constexpr Move promoBishop = flagPromotion | flagPromoBishop;
constexpr Move promoCommoner = flagPromotion | flagPromoCommoner;

// The single append-and-score operation.
inline void scoreMove(Board& b, Move move) {
    Square from = moveFrom(move), to = moveTo(move);
    int score;
    // Tested first, so a promotion scores the same flat value whether or not it captures.
    if (move & flagPromotion) {
        score = 1000000;
    } else if (move & flagCapture) {
        // The victim's value weighs ten times the attacker's, so the dearest victim tends to come
        // first and, among equal victims, the cheapest attacker. With values of 500 for the victim
        // and 100 for the attacker the score is 1004900. The added million lifts captures above
        // quiet moves. For en passant the destination is empty, so the victim's term is the value
        // of the empty code.
        score =
            10 * pieceValue[b.pos.board[to].type] - pieceValue[b.pos.board[from].type] + 1000000;
    } else if (b.gen.scoreQuiets) {
        const auto& table = (*b.gen.quietTables)[b.pos.board[from].type];
        // Reads the cell on from, so moves must be scored before they are made.
        score = historyScore[from][to] + table[to] - table[from];
    } else {
        score = 0;
    }
    *b.gen.out++ = MoveScore{move, score};
}

inline void addStep(Board& b, Square from, Square to, int enemyColour) {
    // A border cell is neither empty nor of the enemy's colour, so a step off the board adds
    // nothing, just like one onto an own piece.
    int colour = b.pos.board[to].colour;
    if (colour == colourEmpty)
        scoreMove(b, makeMoveWord(from, to, flagQuiet));
    else if (colour == enemyColour)
        scoreMove(b, makeMoveWord(from, to, flagCapture));
}

inline void addSlide(Board& b, Square from, int step, int enemyColour) {
    Square to = from + step;
    // The border stops the slide, so no range test is needed.
    while (b.pos.board[to].colour == colourEmpty) {
        scoreMove(b, makeMoveWord(from, to, flagQuiet));
        to += step;
    }
    if (b.pos.board[to].colour == enemyColour) scoreMove(b, makeMoveWord(from, to, flagCapture));
}

// A capture by the piece of code attacker on from of the piece in cell
// victim, scored as scoreMove scores it, from the codes the caller has.
inline void addCapture(Board& b, Square from, const BoardCell* victim, int attacker) {
    // The distance from the start of the cell array is the square number.
    Square to = static_cast<Square>(victim - b.pos.board);
    *b.gen.out++ = MoveScore{makeMoveWord(from, to, flagCapture),
                             10 * pieceValue[victim->type] - pieceValue[attacker] + 1000000};
}

inline void addSlideCapture(Board& b, Square from, int step, int enemyColour, int attacker) {
    const BoardCell* c = b.pos.board + from + step;
    while (c->colour == colourEmpty) c += step;
    if (c->colour == enemyColour) addCapture(b, from, c, attacker);
}

inline void addStepCapture(Board& b, Square from, int step, int enemyColour, int attacker) {
    const BoardCell* c = b.pos.board + from + step;
    if (c->colour == enemyColour) addCapture(b, from, c, attacker);
}

// The promotion words carry no capture flag, even when the pawn takes something. makeMove finds
// the captured piece from the destination cell, but code that tests flagCapture will not see such
// a move as a capture.
inline void addPromotions(Board& b, Square from, Square to) {
    scoreMove(b, makeMoveWord(from, to, promoQueen));
    scoreMove(b, makeMoveWord(from, to, promoRook));
    scoreMove(b, makeMoveWord(from, to, promoBishop));
    scoreMove(b, makeMoveWord(from, to, promoCommoner));
}

// Rank 7 ends at 105 (h7) and rank 8 starts at 110; rank 2 starts at 38 (a2) and rank 1 ends at
// 33. One test serves both sides because a pawn moves only forward.
inline bool onLastRank(Square to) { return to > 105 || to < 38; }

inline void addPawnMove(Board& b, Square from, Square to, Move flags) {
    if (onLastRank(to))
        addPromotions(b, from, to);
    else
        scoreMove(b, makeMoveWord(from, to, flags));
}

// A pawn's two diagonal captures (and en passant onto either), shared by
// both generators.
template <bool White>
inline void addPawnCaptures(Board& b, Square s, int enemyColour) {
    constexpr const int* steps = pawnCaptureSteps[White ? sideWhite : sideBlack];
    for (int to : {s + steps[0], s + steps[1]}) {
        if (b.pos.board[to].colour == enemyColour) addPawnMove(b, s, to, flagCapture);
        // en_pas is 0 when there is none, and no pawn's diagonal cell is cell 0, so no extra test
        // is needed. The en passant square is empty, so this and the capture above cannot both
        // apply.
        if (to == b.pos.en_pas) scoreMove(b, makeMoveWord(s, to, flagCapture | flagEnPassant));
    }
}

inline void addPawnSteps(Board& b, Square s, int forward, bool onStartRank) {
    Square to = s + forward;
    // Leaving here also rules out the double step, which may not jump over a piece.
    if (b.pos.board[to].type != pieceEmpty) return;
    if (onLastRank(to))
        addPromotions(b, s, to);
    else
        scoreMove(b, makeMoveWord(s, to, flagQuiet));
    // flagPawnStart is what makes makeMove record the square passed over for en passant.
    if (onStartRank && b.pos.board[to + forward].type == pieceEmpty)
        scoreMove(b, makeMoveWord(s, to + forward, flagPawnStart));
}

// The two castlings of a side (first = 0 white, 2 black), king side first.
inline void addCastling(Board& b, int first, int enemySide) {
    const int rook = enemySide == sideBlack ? whiteRook : blackRook;
    for (int i = first; i < first + 2; ++i) {
        const Castling& c = castlings[i];
        // The rook is checked as well as the right, because readFen accepts castling letters
        // without looking at the pieces. The caller has checked that the royal piece stands on its
        // start square.
        if (!(b.pos.castleFlags & c.right) || b.pos.board[c.rookFrom].type != rook) continue;
        bool clear = true;
        // A 0 in the list is an unused slot. Without the test for it, border cell 0 would count as
        // occupied and block the castling.
        for (Square e : c.empty)
            if (e && b.pos.board[e].type != pieceEmpty) clear = false;
        if (!clear) continue;
        // All three squares must be tested here: makeMove tests only the one where the royal piece
        // ends up, not those it leaves or crosses.
        if (squareAttacked(b, c.safe[0], enemySide) || squareAttacked(b, c.safe[1], enemySide) ||
            squareAttacked(b, c.safe[2], enemySide))
            continue;
        scoreMove(b, makeMoveWord(c.royalFrom, c.royalTo, flagCastle));
    }
}

// The main board's list of its ply in the move stack.
inline MoveScore* startList() {
    int p = listPly();
    // Makes the list empty until endList sets its real end. firstIndex[p] must already hold the
    // end of the list before it.
    firstIndex[p + 1] = firstIndex[p];
    return moveStack + firstIndex[p];
}

inline void endList(MoveScore* end) {
    int p = listPly();
    firstIndex[p + 1] = static_cast<int>(end - moveStack);
}

// The generators, once per side to move. Their direction loops are unrolled,
// so that every step is a constant. The piece code alone picks the
// pieces of the side: the enemy's codes, and the border code of a captured
// entry (square 0), fall through the switch.
template <bool White>
void addMoves(Board& b) {
    constexpr int enemyColour = White ? colourBlack : colourWhite;
    for (int i = 1; i <= b.pos.pieceCount; ++i) {
        Square s = b.pos.pieceList[i];
        switch (b.pos.board[s].type) {
            // The case label is one conditional expression, White ? whitePawn : blackPawn,
            // although it is spread over two lines; the labels below are built the same way.
            case White ? whitePawn:
            blackPawn:
                addPawnCaptures<White>(b, s, enemyColour);
                // The last argument tells whether the pawn may step twice. White's rank 2 ends at
                // 45 and a3 is 50; Black's rank 7 starts at 98 and h6 is 93.
                if (White)
                    addPawnSteps(b, s, 12, s < 50);
                else
                    addPawnSteps(b, s, -12, s > 93);
                break;
            case White ? whiteCommoner:
            blackCommoner:
#pragma GCC unroll 8
                for (int d : commonerSteps) addStep(b, s, s + d, enemyColour);
                break;
            case White ? whiteBishop:
            blackBishop:
#pragma GCC unroll 8
                for (int d : diagonalRays) addSlide(b, s, d, enemyColour);
                break;
            case White ? whiteRook:
            blackRook:
#pragma GCC unroll 8
                for (int d : straightRays) addSlide(b, s, d, enemyColour);
                break;
            case White ? whiteQueen:
            blackQueen:
#pragma GCC unroll 8
                for (int d : queenRays) addSlide(b, s, d, enemyColour);
                break;
            case White ? whiteRoyal:
            blackRoyal:
#pragma GCC unroll 8
                for (int d : royalJumps) addStep(b, s, s + d, enemyColour);
                // The piece must be on its start square, since addCastling takes the move's from
                // square out of the table without looking at the cell.
                if (White && s == castlings[0].royalFrom) addCastling(b, 0, sideBlack);
                if (!White && s == castlings[2].royalFrom) addCastling(b, 2, sideWhite);
                break;
            default:
                break;
        }
    }
}

// Captures, and with QuietPromotions also the promotions by a step.
template <bool White, bool QuietPromotions>
void addCaptures(Board& b) {
    constexpr int enemyColour = White ? colourBlack : colourWhite;
    // Named constants let each case hand its piece code to the capture helpers, which then score
    // without reading the attacker's cell.
    constexpr int commoner = White ? whiteCommoner : blackCommoner;
    constexpr int bishop = White ? whiteBishop : blackBishop;
    constexpr int rook = White ? whiteRook : blackRook;
    constexpr int queen = White ? whiteQueen : blackQueen;
    constexpr int royal = White ? whiteRoyal : blackRoyal;
    for (int i = 1; i <= b.pos.pieceCount; ++i) {
        Square s = b.pos.pieceList[i];
        switch (b.pos.board[s].type) {
            case White ? whitePawn:
            blackPawn:
                addPawnCaptures<White>(b, s, enemyColour);
                // Promotions by capture come from addPawnCaptures in either form; this adds those
                // by a plain step onto an empty square.
                if (QuietPromotions) {
                    const Square ahead = White ? s + 12 : s - 12;
                    if (onLastRank(ahead) && b.pos.board[ahead].type == pieceEmpty)
                        addPromotions(b, s, ahead);
                }
                break;
            case commoner:
#pragma GCC unroll 8
                for (int d : commonerSteps) addStepCapture(b, s, d, enemyColour, commoner);
                break;
            case bishop:
#pragma GCC unroll 8
                for (int d : diagonalRays) addSlideCapture(b, s, d, enemyColour, bishop);
                break;
            case rook:
#pragma GCC unroll 8
                for (int d : straightRays) addSlideCapture(b, s, d, enemyColour, rook);
                break;
            case queen:
#pragma GCC unroll 8
                for (int d : queenRays) addSlideCapture(b, s, d, enemyColour, queen);
                break;
            case royal:
#pragma GCC unroll 8
                for (int d : royalJumps) addStepCapture(b, s, d, enemyColour, royal);
                break;
            default:
                break;
        }
    }
}

}  // namespace

void generateMoves() {
    MoveScore* begin = startList();
    // The moves are written straight into the stack from begin on, and the returned count then
    // fixes where the list ends.
    endList(begin + generateMovesTo(mainBoard, begin, true));
}

void generateCaptures() {
    MoveScore* begin = startList();
    endList(begin + generateCapturesTo(mainBoard, begin));
}

// list must have room for all moves of the position. With scored false, quiet moves get 0 while
// captures and promotions keep their scores.
int generateMovesTo(Board& b, MoveScore* list, bool scored) {
    // majors includes the royal pieces, so with both on the board the end set applies once at most
    // two other pieces besides pawns are left.
    b.gen = GenCursor{list, &ordTable[b.pos.majors < 5 ? 0 : 1], scored};
    if (b.pos.side == sideWhite)
        addMoves<true>(b);
    else
        addMoves<false>(b);
    return static_cast<int>(b.gen.out - list);
}

int generateCapturesTo(Board& b, MoveScore* list) {
    // Only the output slot is set: what addCaptures appends is a capture or a promotion, so the
    // quiet tables and the scoring switch are not read.
    b.gen.out = list;
    if (b.pos.side == sideWhite)
        addCaptures<true, false>(b);
    else
        addCaptures<false, false>(b);
    return static_cast<int>(b.gen.out - list);
}

// Differs from generateCapturesTo only by the promotions that capture nothing.
int generateNoisyTo(Board& b, MoveScore* list) {
    b.gen.out = list;
    if (b.pos.side == sideWhite)
        addCaptures<true, true>(b);
    else
        addCaptures<false, true>(b);
    return static_cast<int>(b.gen.out - list);
}
