// board/makemove.cpp: make and unmake, keeping every field and the key exact.
#include "board/makemove.h"

#include <cassert>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "board/tables.h"

namespace {

// Plays moves on a board and takes them back, updating cells, piece list, material and key step by
// step instead of rebuilding them. Making a move pushes an undo record holding what cannot be
// worked out backwards, such as the key, the castling rights and the clock; unmaking pops that
// record and reverses the rest by hand. Moves must therefore come back in reverse order, and one
// reported as illegal still has to be taken back. The null move pushes no record, so its caller
// keeps the one value that would be lost.
constexpr BoardCell emptyCell{colourEmpty, pieceEmpty};

inline PieceChange change(int code, Square from, Square to) {
    return {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(from),
            static_cast<std::uint8_t>(to), 0};
}

// The target must be empty: its index is overwritten without clearing a list entry. Castling uses
// this for the rook, and unmake calls it with the squares swapped.
inline void movePiece(Position& pos, Square from, Square to) {
    pos.board[to] = pos.board[from];
    pos.board[from] = emptyCell;
    pos.pieceList[pos.pieceIndex[from]] = to;
    pos.pieceIndex[to] = pos.pieceIndex[from];
    pos.pieceIndex[from] = 0;
}

}  // namespace

int makeMove(Board& b, Move move) {
    Position& pos = b.pos;
    const Square from = moveFrom(move), to = moveTo(move);
    const int s = pos.side;

    // 1. Undo record.
    UndoRecord& u = b.history[pos.histTop];
    u.move = move;
    u.en_pas = pos.en_pas;
    u.hashkey = pos.hashkey;
    // Saved before the mover overwrites the cell. For en passant this cell is empty, so the victim
    // is handled separately below.
    u.capturedCell = pos.board[to];
    u.castleFlags = pos.castleFlags;
    u.fifty = pos.fifty;

    // 2.-3. State keys out; rights and en passant.
    HashKey key = pos.hashkey;
    xorKey(key, sideKeys[s]);
    xorKey(key, castleKeys[pos.castleFlags]);
    // Entry 0 is XORed too when there is no square, so removal and insertion need no test but must
    // stay paired.
    xorKey(key, epKeys[pos.en_pas]);
    pos.en_pas = 0;
    // The destination counts as well, since capturing a rook at home ends that castling. Ra1xa8
    // with all rights: 15 & 11 & 14 = 10, leaving K and k.
    pos.castleFlags &= castleMask[from] & castleMask[to];

    // 4.-5. Board and piece list (a quiet move writes the scratch entry 0).
    pos.board[to] = pos.board[from];
    pos.board[from] = emptyCell;
    // Must be read before the mover's index replaces it two steps down; 0 means nothing stood
    // there.
    u.capturedIndex = pos.pieceIndex[to];
    pos.pieceList[pos.pieceIndex[to]] = 0;
    pos.pieceList[pos.pieceIndex[from]] = to;
    pos.pieceIndex[to] = pos.pieceIndex[from];
    pos.pieceIndex[from] = 0;

    // 6.-7. Royal square and the mover's key.
    const int code = pos.board[to].type;
    MoveChanges& changes = u.changes;
    changes.entry[0] = change(code, from, to);
    int changed = 1;
    if (code == whiteRoyal && s == sideWhite) pos.kingSquare[1] = to;
    if (code == blackRoyal && s == sideBlack) pos.kingSquare[0] = to;
    xorKey(key, pieceKeys[code][from]);
    xorKey(key, pieceKeys[code][to]);

    // 8.-9. Capture and the fifty-move counter.
    const int captured = u.capturedCell.type;
    if (captured != pieceEmpty) {
        if (captured > blackPawn) --pos.majors;
        pos.material[1 - s] -= materialScale[captured];
        xorKey(key, pieceKeys[captured][to]);
        changes.entry[changed++] = change(captured, to, 0);
        pos.fifty = 0;
    } else {
        ++pos.fifty;
    }
    if (code == whitePawn || code == blackPawn) pos.fifty = 0;

    // 10. Special moves.
    if (move & flagPromotion) {
        ++pos.majors;
        const int newCode = promotedCode(move) + (s == sideBlack ? 1 : 0);
        pos.board[to].type = newCode;
        pos.material[s] += materialScale[newCode] - materialScale[whitePawn];
        // The pawn was already keyed onto the destination above, so a second XOR takes it off
        // again before the new piece goes in.
        xorKey(key, pieceKeys[code][to]);
        xorKey(key, pieceKeys[newCode][to]);
        // The pawn now only leaves the board. A capturing promotion thus lists pawn off, captured
        // piece off, new piece on.
        changes.entry[0].to = 0;
        changes.entry[changed++] = change(newCode, 0, to);
    } else if (move & flagPawnStart) {
        // The square behind the pawn: e2e4 lands on 66, giving 54, which is e3. It is set whether
        // or not an enemy pawn could capture there.
        pos.en_pas = s == sideWhite ? to - 12 : to + 12;
    } else if (move & flagCastle) {
        if (const Castling* c = castlingTo(to)) {
            const int rook = s == sideWhite ? whiteRook : blackRook;
            movePiece(pos, c->rookFrom, c->rookTo);
            xorKey(key, pieceKeys[rook][c->rookFrom]);
            xorKey(key, pieceKeys[rook][c->rookTo]);
            changes.entry[changed++] = change(rook, c->rookFrom, c->rookTo);
        }
    } else if (move & flagEnPassant) {
        const Square victim = s == sideWhite ? to - 12 : to + 12;
        pos.board[victim] = emptyCell;
        const int victimCode = s == sideWhite ? blackPawn : whitePawn;
        xorKey(key, pieceKeys[victimCode][victim]);
        changes.entry[changed++] = change(victimCode, victim, 0);
        pos.material[1 - s] -= materialScale[whitePawn];
        // Replaces the 0 stored earlier from the empty destination, so unmake can find the
        // victim's list entry.
        u.capturedIndex = pos.pieceIndex[victim];
        pos.pieceList[u.capturedIndex] = 0;
        pos.pieceIndex[victim] = 0;
    }

    changes.count = changed;

    // 11.-14. Legality, counters, side, state keys in.
    const int result = squareAttacked(b, pos.kingSquare[s], 1 - s);
    ++pos.ply;
    pos.side = 1 - s;
    ++pos.histTop;
    xorKey(key, sideKeys[pos.side]);
    xorKey(key, castleKeys[pos.castleFlags]);
    xorKey(key, epKeys[pos.en_pas]);
    pos.hashkey = key;
    assert(positionIsValid(b));
    return result;
}

void unmakeMove(Board& b) {
    Position& pos = b.pos;
    // 1.-2. Counters and the saved state.
    --pos.ply;
    pos.side = 1 - pos.side;
    --pos.histTop;
    // Valid only after the decrement, as histTop points one past the last record.
    const UndoRecord& u = b.history[pos.histTop];
    const int s = pos.side;
    const Move move = u.move;
    const Square from = moveFrom(move), to = moveTo(move);
    pos.castleFlags = u.castleFlags;
    pos.en_pas = u.en_pas;
    pos.hashkey = u.hashkey;
    pos.fifty = u.fifty;

    // 3.-5. Board, piece list, royal square.
    pos.board[from] = pos.board[to];
    pos.board[to] = u.capturedCell;
    // The mover's index has to be copied back before the next line gives the destination to the
    // captured piece.
    pos.pieceIndex[from] = pos.pieceIndex[to];
    pos.pieceIndex[to] = u.capturedIndex;
    pos.pieceList[u.capturedIndex] = to;
    pos.pieceList[pos.pieceIndex[from]] = from;
    const int code = pos.board[from].type;
    if (code == whiteRoyal && s == sideWhite) pos.kingSquare[1] = from;
    if (code == blackRoyal && s == sideBlack) pos.kingSquare[0] = from;

    // 6. Captured piece.
    const int captured = u.capturedCell.type;
    if (captured != pieceEmpty) {
        pos.material[1 - s] += materialScale[captured];
        if (captured > blackPawn) ++pos.majors;
    }

    // 7. Special moves.
    if (move & flagPromotion) {
        --pos.majors;
        // The white code serves both sides because materialScale is equal for the two colours.
        pos.material[s] -= materialScale[promotedCode(move)] - materialScale[whitePawn];
        pos.board[from].type = s == sideWhite ? whitePawn : blackPawn;
    } else if (move & flagCastle) {
        if (const Castling* c = castlingTo(to)) movePiece(pos, c->rookTo, c->rookFrom);
    } else if (move & flagEnPassant) {
        const Square victim = s == sideWhite ? to - 12 : to + 12;
        pos.board[victim] =
            s == sideWhite ? BoardCell{colourBlack, blackPawn} : BoardCell{colourWhite, whitePawn};
        pos.pieceIndex[victim] = u.capturedIndex;
        pos.pieceList[u.capturedIndex] = victim;
        // The general steps above put the victim's index on the destination, which was empty, so
        // it is cleared here.
        pos.pieceIndex[to] = 0;
        pos.material[1 - s] += materialScale[whitePawn];
    }
    pos.pieceList[0] = 0;  // the scratch entry, so the record is restored bit for bit
    assert(positionIsValid(b));
}

int makeNullMove(Board& b) {
    Position& pos = b.pos;
    const int savedEnPas = pos.en_pas;
    // Castling rights do not change, so only the side and en passant keys are swapped.
    xorKey(pos.hashkey, sideKeys[pos.side]);
    xorKey(pos.hashkey, epKeys[pos.en_pas]);
    pos.en_pas = 0;
    pos.side ^= 1;
    xorKey(pos.hashkey, sideKeys[pos.side]);
    xorKey(pos.hashkey, epKeys[0]);
    return savedEnPas;
}

void unmakeNullMove(Board& b, int savedEnPas) {
    Position& pos = b.pos;
    xorKey(pos.hashkey, epKeys[0]);
    // Removes the key of the side now to move, so it must come before the flip.
    xorKey(pos.hashkey, sideKeys[pos.side]);
    pos.side ^= 1;
    pos.en_pas = savedEnPas;
    xorKey(pos.hashkey, epKeys[savedEnPas]);
    xorKey(pos.hashkey, sideKeys[pos.side]);
}

void trimHistory(Board& b) {
    Position& pos = b.pos;
    if (pos.histTop <= historySize - historyReserve) return;
    // Positions before the last capture or pawn move can never recur.
    int keep = pos.fifty < pos.histTop ? pos.fifty : pos.histTop;
    if (keep < 0) keep = 0;
    // Leaves at least 512 free slots even when no capture or pawn move has occurred for very long.
    if (keep > historySize - 2 * historyReserve) keep = historySize - 2 * historyReserve;
    // With 65300 records and a clock of 40, records 65260 to 65299 move to 0 to 39. The ranges can
    // overlap when many are kept, hence memmove.
    std::memmove(b.history, b.history + (pos.histTop - keep), sizeof(UndoRecord) * keep);
    pos.histTop = keep;
}
