// tables/moves.cpp: attacks and moves of table positions on 0..63 squares.
#include "tables/moves.h"

#include <array>

namespace {

// Attacks, moves and backward moves of table positions, answered from mask, line and ray tables
// that are built at compile time and never change afterwards. Forward play runs from tableMoves,
// which ignores check, through tableAfter and an attack test on the mover's royal knight. Backward
// play starts from attackSet, since men other than pawns reach squares symmetrically. A captured
// man keeps its slot with square -1, so slot numbers stay valid until tableNormalized or
// tableWithout repacks the men. The royal knights must stay in slots 0 and 1, because a colour
// doubles as the slot of its royal knight.
constexpr int knightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
// The order matters: even entries run along ranks and files, odd ones along diagonals, and the
// first four raise the square number (+1, +9, +8, +7) while the last four lower it. rayAttacks and
// attackSet depend on both properties.
constexpr int kingSteps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                 {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr std::uint64_t stepMask(int square, const int (*steps)[2]) {
    std::uint64_t m = 0;
    for (int i = 0; i < 8; ++i) {
        // File and rank are stepped and tested apart so that no step wraps round the edge: from h1
        // (7) the step {1, 2} would give 24, which is a4, but file 8 rejects it.
        const int f = (square & 7) + steps[i][0], r = (square >> 3) + steps[i][1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8) m |= 1ull << (f + 8 * r);
    }
    return m;
}

constexpr std::array<std::uint64_t, 64> masks(const int (*steps)[2]) {
    std::array<std::uint64_t, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = stepMask(s, steps);
    return t;
}

constexpr auto knightMask = masks(knightSteps);
constexpr auto kingMask = masks(kingSteps);

// Squares strictly between a and b when they share a line (rank, file:
// kind 1; diagonal: kind 2), and that kind; 0 when not aligned.
struct Line {
    // Empty both for neighbouring squares and for squares not aligned, so kind has to be consulted
    // before an empty set is taken to mean an open line.
    std::array<std::array<std::uint64_t, 64>, 64> between{};
    std::array<std::array<std::uint8_t, 64>, 64> kind{};
};

constexpr Line makeLines() {
    Line l{};
    for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 8; ++d) {
            const int df = kingSteps[d][0], dr = kingSteps[d][1];
            std::uint64_t path = 0;
            int f = (a & 7) + df, r = (a >> 3) + dr;
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                const int b = f + 8 * r;
                // Stored before b joins the path, which keeps both ends out: from a1 to d4 the set
                // holds b2 and c3 (bits 9 and 18).
                l.between[a][b] = path;
                l.kind[a][b] = (df == 0 || dr == 0) ? 1 : 2;
                path |= 1ull << b;
                f += df;
                r += dr;
            }
        }
    return l;
}

constexpr Line lines = makeLines();

// Captured men are skipped because a shift by -1 would be undefined.
std::uint64_t occupancy(const TablePos& p) {
    std::uint64_t o = 0;
    for (int s = 0; s < p.men; ++s)
        if (p.sq[s] >= 0) o |= 1ull << p.sq[s];
    return o;
}

// The squares a pawn of colour on square attacks.
std::uint64_t pawnAttacks(int colour, int square) {
    const int f = square & 7, r = (square >> 3) + (colour == tableWhite ? 1 : -1);
    if (r < 0 || r > 7) return 0;
    std::uint64_t m = 0;
    if (f > 0) m |= 1ull << (f - 1 + 8 * r);
    if (f < 7) m |= 1ull << (f + 1 + 8 * r);
    return m;
}

constexpr int promotionKinds[] = {tkQueen, tkRook, tkBishop, tkCommoner};

// Only sliders look at occ. The target square's own occupant never matters, as between excludes
// both ends.
bool manAttacks(int kind, int colour, int from, int square, std::uint64_t occ) {
    switch (kind) {
        case tkRoyal:
            return (knightMask[from] >> square) & 1;
        case tkCommoner:
            return (kingMask[from] >> square) & 1;
        case tkPawn:
            return (pawnAttacks(colour, from) >> square) & 1;
        default:
            break;
    }
    const int line = lines.kind[from][square];
    // Kind 0 also covers from == square, so a slider never attacks the square it stands on.
    if (line == 0 || (lines.between[from][square] & occ)) return false;
    return kind == tkQueen || (kind == tkRook && line == 1) || (kind == tkBishop && line == 2);
}

// The squares from a square on in direction d (kingSteps' order), to the edge.
struct Rays {
    std::array<std::array<std::uint64_t, 64>, 8> ray{};
};
constexpr Rays makeRays() {
    Rays t{};
    for (int d = 0; d < 8; ++d)
        for (int sq = 0; sq < 64; ++sq) {
            int f = (sq & 7) + kingSteps[d][0], r = (sq >> 3) + kingSteps[d][1];
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                // The start square is left out of its own ray; rayAttacks relies on this to keep
                // the blocker in its result.
                t.ray[d][sq] |= 1ull << (f + 8 * r);
                f += kingSteps[d][0];
                r += kingSteps[d][1];
            }
        }
    return t;
}
constexpr Rays rays = makeRays();

// The squares a slider on from reaches in direction d, the first man in
// the way included. Directions 0..3 go up the square numbers, 4..7 down.
std::uint64_t rayAttacks(int d, int from, std::uint64_t occ) {
    std::uint64_t r = rays.ray[d][from];
    const std::uint64_t blockers = r & occ;
    // The nearest blocker is the lowest bit in a rising direction and the highest in a falling
    // one; its own ray is cut off. A rook on a1 looking up the file with men on a4 and a6 keeps
    // a2, a3 and a4. With no blocker the bit scans would be undefined, hence the test.
    if (blockers)
        r ^= rays.ray[d][d < 4 ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers)];
    return r;
}

// The squares a man of kind (not a pawn) on from attacks, up to blockers.
// The same squares are those from which it would attack from.
std::uint64_t attackSet(int kind, int from, std::uint64_t occ) {
    switch (kind) {
        case tkRoyal:
            return knightMask[from];
        case tkCommoner:
            return kingMask[from];
        case tkRook:
            return rayAttacks(0, from, occ) | rayAttacks(2, from, occ) | rayAttacks(4, from, occ) |
                   rayAttacks(6, from, occ);
        case tkBishop:
            return rayAttacks(1, from, occ) | rayAttacks(3, from, occ) | rayAttacks(5, from, occ) |
                   rayAttacks(7, from, occ);
        default:
            break;
    }
    // Whatever kind is left is treated as a queen, so a pawn passed here would get queen moves.
    std::uint64_t a = 0;
    for (int d = 0; d < 8; ++d) a |= rayAttacks(d, from, occ);
    return a;
}

// Target squares of a man of kind on from (empty or not), up to blockers,
// in square order.
int targets(int kind, int from, std::uint64_t occ, int* out) {
    int n = 0;
    for (std::uint64_t m = attackSet(kind, from, occ); m; m &= m - 1) out[n++] = __builtin_ctzll(m);
    return n;
}

}  // namespace

bool tableAttacked(const TablePos& p, int square, int bySide) {
    const std::uint64_t occ = occupancy(p);
    for (int s = 0; s < p.men; ++s)
        if (p.colour[s] == bySide && p.sq[s] >= 0 && p.sq[s] != square &&
            manAttacks(p.kind[s], p.colour[s], p.sq[s], square, occ))
            return true;
    return false;
}

// A slot with square -1 fails, so a position after a capture must be normalized before it is
// tested. The final test demands that the side not to move is not in check, as its opponent could
// otherwise take the royal knight.
bool tablePositionLegal(const TablePos& p) {
    std::uint64_t occ = 0;
    for (int s = 0; s < p.men; ++s) {
        if (p.sq[s] < 0 || p.sq[s] > 63 || ((occ >> p.sq[s]) & 1)) return false;
        if (p.kind[s] == tkPawn && ((p.sq[s] >> 3) == 0 || (p.sq[s] >> 3) == 7)) return false;
        occ |= 1ull << p.sq[s];
    }
    return !tableAttacked(p, p.sq[1 - p.stm], p.stm);
}

bool tableInCheck(const TablePos& p) { return tableAttacked(p, p.sq[p.stm], 1 - p.stm); }

// Moves may leave the mover's royal knight attacked, and en passant is absent;
// tableEnPassantCaptures supplies that. The caller's buffer must hold the whole unfiltered list.
int tableMoves(const TablePos& p, TableMove* out) {
    const std::uint64_t occ = occupancy(p);
    // Left uninitialized: an entry may be read only where occ has its bit set.
    int bySquare[64];
    for (int s = 0; s < p.men; ++s)
        if (p.sq[s] >= 0) bySquare[p.sq[s]] = s;
    int n = 0;
    for (int s = 0; s < p.men; ++s) {
        if (p.colour[s] != p.stm || p.sq[s] < 0) continue;
        if (p.kind[s] == tkPawn) {
            const int step = p.stm == tableWhite ? 8 : -8, from = p.sq[s];
            const int lastRank = p.stm == tableWhite ? 7 : 0;
            auto add = [&](int to, int victim) {
                // Reaching the last rank yields four entries: a white pawn on a7 with a8 free and
                // a black rook on b8 adds eight moves.
                if ((to >> 3) == lastRank) {
                    for (int k : promotionKinds) out[n++] = {s, to, victim, k, false};
                } else {
                    out[n++] = {s, to, victim, -1, false};
                }
            };
            const int one = from + step;
            // The pawn must stand on ranks 2 to 7, or this shift could leave the 64 bits. The
            // double step is nested here because both squares have to be empty.
            if (!((occ >> one) & 1)) {
                add(one, -1);
                const int startRank = p.stm == tableWhite ? 1 : 6;
                if ((from >> 3) == startRank && !((occ >> (one + step)) & 1))
                    out[n++] = {s, one + step, -1, -1, true};
            }
            std::uint64_t hits = pawnAttacks(p.stm, from) & occ;
            while (hits) {
                const int to = __builtin_ctzll(hits);
                hits &= hits - 1;
                const int victim = bySquare[to];
                if (p.colour[victim] != p.stm && p.kind[victim] != tkRoyal) add(to, victim);
            }
            continue;
        }
        // A queen in the centre of an empty board reaches 27 squares, the maximum for one man.
        int to[27];
        const int k = targets(p.kind[s], p.sq[s], occ, to);
        for (int i = 0; i < k; ++i) {
            if (!((occ >> to[i]) & 1)) {
                out[n++] = {s, to[i], -1, -1, false};
                continue;
            }
            const int victim = bySquare[to[i]];
            if (p.colour[victim] != p.stm && p.kind[victim] != tkRoyal)
                out[n++] = {s, to[i], victim, -1, false};
        }
    }
    return n;
}

TablePos tableAfter(const TablePos& p, const TableMove& m) {
    TablePos q = p;
    // Removed by slot, not by looking at the target square, so en passant works too, where the
    // victim stands elsewhere.
    if (m.captured >= 0) q.sq[m.captured] = -1;
    q.sq[m.from] = m.to;
    // The kind changes in place, which can break kind order: promoting the pawn of KRPvK to a
    // queen leaves rook before queen until tableNormalized sorts them.
    if (m.promotion >= 0) q.kind[m.from] = m.promotion;
    q.stm = 1 - p.stm;
    return q;
}

bool tableMoveLegal(const TablePos& p, const TableMove& m) {
    const TablePos q = tableAfter(p, m);
    return !tableAttacked(q, q.sq[p.stm], q.stm);
}

TablePos tableNormalized(const TablePos& p) {
    TablePos q = p;
    q.men = 2;
    // Looping by side, then kind, then slot restores the slot order and drops captured men; like
    // men keep their relative order. Slots from q.men on may hold stale values.
    for (int side = tableWhite; side <= tableBlack; ++side)
        for (int k = 0; k < tkRoyal; ++k)
            for (int s = 2; s < p.men; ++s)
                if (p.sq[s] >= 0 && p.colour[s] == side && p.kind[s] == k) {
                    q.sq[q.men] = p.sq[s];
                    q.kind[q.men] = k;
                    q.colour[q.men] = side;
                    ++q.men;
                }
    return q;
}

// The caller must know that the pawn in pawnSlot has just made a double step; that is not checked
// here. The capturing side is p.stm.
int tableEnPassantCaptures(const TablePos& p, int pawnSlot, TableMove* out) {
    const int target = p.sq[pawnSlot];
    // The square the pawn skipped: a black pawn on d5 (35) gives d6 (43), which a white pawn on e5
    // attacks.
    const int passed = target + (p.colour[pawnSlot] == tableWhite ? -8 : 8);
    int n = 0;
    for (int s = 2; s < p.men; ++s) {
        if (p.kind[s] != tkPawn || p.colour[s] != p.stm || p.sq[s] < 0) continue;
        if (!((pawnAttacks(p.stm, p.sq[s]) >> passed) & 1)) continue;
        const TableMove m{s, passed, pawnSlot, -1, false};
        // Both pawns leave their squares at once, which can open a line to the royal knight, so
        // each capture gets the full test.
        if (tableMoveLegal(p, m)) out[n++] = m;
    }
    return n;
}

// Slots above s move down by one, so slot numbers held from before no longer fit. s has to be 2 or
// more, or the royal knights would lose their places.
TablePos tableWithout(const TablePos& p, int s) {
    TablePos q = p;
    for (int i = s; i + 1 < p.men; ++i) {
        q.sq[i] = p.sq[i + 1];
        q.kind[i] = p.kind[i + 1];
        q.colour[i] = p.colour[i + 1];
    }
    q.men = p.men - 1;
    return q;
}

int tableLegalMoves(const TablePos& p, TableMove* out) {
    const int count = tableMoves(p, out);
    const int royal = p.sq[p.stm];
    const bool check = tableInCheck(p);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // Out of check, a man off every line through its royal knight can
        // uncover no attack on it (a capture or a promotion neither).
        const bool safe =
            !check && out[i].from != p.stm && lines.kind[p.sq[out[i].from]][royal] == 0;
        // The shortcut holds because every victim in this list stands on the target square, so
        // only the origin empties. Writing back into out is sound since n never passes i.
        if (safe || tableMoveLegal(p, out[i])) out[n++] = out[i];
    }
    return n;
}

int tableLegalUnmoveSquares(const TablePos& p, int s, int* out) {
    // s belongs to the side that has just moved, so royal is its opponent's and must not have been
    // attacked before that move.
    const int mover = p.colour[s], royal = p.sq[p.stm];
    const std::uint64_t occ = occupancy(p);
    // The other men of the mover that attack the royal knight once s has
    // left its square: s going back must block each of them (a line's
    // square between), or the move back is from a position in check.
    const std::uint64_t rest = occ & ~(1ull << p.sq[s]);
    std::uint64_t squares = attackSet(p.kind[s], p.sq[s], occ) & ~occ;
    for (int o = 0; o < p.men && squares; ++o) {
        if (o == s || p.colour[o] != mover || p.sq[o] < 0) continue;
        if (!manAttacks(p.kind[o], mover, p.sq[o], royal, rest)) continue;
        const bool slider = p.kind[o] == tkQueen || p.kind[o] == tkRook || p.kind[o] == tkBishop;
        // A knight or commoner cannot be blocked, so no square remains. With a white rook on a1,
        // the black royal knight on a8 and a white bishop s on b4, the bishop can only have come
        // from a3 or a5.
        squares &= slider ? lines.between[p.sq[o]][royal] : 0;
    }
    // Nor may s itself attack it from there: the squares it would attack
    // the royal knight from are those it reaches from the royal knight's.
    squares &= ~attackSet(p.kind[s], royal, rest);
    int n = 0;
    for (; squares; squares &= squares - 1) out[n++] = __builtin_ctzll(squares);
    return n;
}

// Unlike tableLegalUnmoveSquares, this does not ask whether the earlier position had the opponent
// in check. Pawns are not handled.
int tableUnmoveSquares(const TablePos& p, int s, int* out) {
    const std::uint64_t occ = occupancy(p);
    int to[27];
    const int k = targets(p.kind[s], p.sq[s], occ, to);
    int n = 0;
    for (int i = 0; i < k; ++i)
        if (!((occ >> to[i]) & 1)) out[n++] = to[i];
    return n;
}

TablePos tableFlipColours(const TablePos& p) {
    TablePos q = p;
    q.stm = 1 - p.stm;
    // Xor 56 mirrors the ranks (e2, 12, becomes e7, 52), so pawns still advance the right way for
    // their new colour.
    q.sq[0] = p.sq[1] ^ 56;
    q.sq[1] = p.sq[0] ^ 56;
    int n = 2;
    // Black's men go first because they become the white ones, which the slot order puts ahead;
    // within a side the order is kept.
    for (int side = tableBlack; side >= tableWhite; --side)
        for (int s = 2; s < p.men; ++s)
            if (p.colour[s] == side && p.sq[s] >= 0) {
                q.sq[n] = p.sq[s] ^ 56;
                q.kind[n] = p.kind[s];
                q.colour[n] = 1 - side;
                ++n;
            }
    q.men = n;
    return q;
}
