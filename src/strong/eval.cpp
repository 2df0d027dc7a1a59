// strong/eval.cpp: the strong style's evaluation. One pass over the piece
// list sums material and squares and builds 64-bit maps (bit rank * 8 +
// file) of the pieces and pawn attacks; a second pass walks each piece's
// moves for mobility and the attack on the enemy royal piece; then the
// royal pieces and pawns are judged on those maps.
#include "strong/eval.h"

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "board/board.h"
#include "board/keys.h"
#include "board/tables.h"
#include "strong/tuned.h"

namespace {

using Bits = std::uint64_t;

// Square maps: the bit of a mailbox square (0 on the border).
constexpr const auto& bitOf = squareBit;

// Set bits, inline and without the processor's instruction (which the
// build does not assume).
constexpr int count(Bits b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}
static_assert(count(0) == 0 && count(~Bits{0}) == 64 && count(0x8001) == 2);

constexpr Bits fileA = 0x0101010101010101ULL;
constexpr Bits fileH = fileA << 7;

// Squares a step or a jump from a square (by number), from the board's
// offsets.
constexpr std::array<Bits, 64> buildLeaps(const int (&offsets)[8]) {
    std::array<Bits, 64> t{};
    for (int sq = 0; sq < 64; ++sq)
        for (int d : offsets) t[sq] |= bitOf[squareOf(sq % 8, sq / 8) + d];
    return t;
}
constexpr auto stepMask = buildLeaps(commonerSteps);
constexpr auto jumpMask = buildLeaps(royalJumps);

// [side][square]: squares ahead on the same file, and on it and both
// neighbour files (side 1 White moves up).
constexpr std::array<std::array<Bits, 64>, 2> buildSpans(bool wide) {
    std::array<std::array<Bits, 64>, 2> t{};
    for (int side = 0; side < 2; ++side)
        for (int sq = 0; sq < 64; ++sq) {
            int f = sq % 8, r = sq / 8;
            for (int rr = 0; rr < 8; ++rr) {
                if (side == 1 ? rr <= r : rr >= r) continue;
                for (int ff = f - (wide ? 1 : 0); ff <= f + (wide ? 1 : 0); ++ff)
                    if (ff >= 0 && ff < 8) t[side][sq] |= Bits{1} << (rr * 8 + ff);
            }
        }
    return t;
}
constexpr auto frontSpan = buildSpans(false);
constexpr auto passedSpan = buildSpans(true);

constexpr std::array<Bits, 8> buildNeighbourFiles() {
    std::array<Bits, 8> t{};
    for (int f = 0; f < 8; ++f) {
        if (f > 0) t[f] |= fileA << (f - 1);
        if (f < 7) t[f] |= fileA << (f + 1);
    }
    return t;
}
constexpr auto neighbourFiles = buildNeighbourFiles();

// Jumps a knight needs from one square to another (BFS over the board).
using JumpTable = std::array<std::array<std::uint8_t, 64>, 64>;
constexpr JumpTable buildJumpDistance() {
    JumpTable t{};
    for (int from = 0; from < 64; ++from) {
        for (auto& d : t[from]) d = 255;
        t[from][from] = 0;
        Bits frontier = Bits{1} << from, seen = frontier;
        for (int d = 1; frontier; ++d) {
            Bits next = 0;
            for (int sq = 0; sq < 64; ++sq)
                if (frontier & (Bits{1} << sq)) next |= jumpMask[sq];
            next &= ~seen;
            seen |= next;
            for (int sq = 0; sq < 64; ++sq)
                if (next & (Bits{1} << sq)) t[from][sq] = static_cast<std::uint8_t>(d);
            frontier = next;
        }
    }
    return t;
}
constexpr JumpTable jumpDistance = buildJumpDistance();
static_assert(jumpDistance[0][63] == 6 && jumpDistance[0][9] == 4 && jumpDistance[0][17] == 1);

constexpr int phaseUnit[kindCount] = {0, 1, 1, 2, 4, 0};
constexpr int fullPhase = 24;

// Material and square weight of each piece code on each square, signed:
// positive for White. Rebuilt by strongEvalRebuild.
EvalPair pieceSquare[14][144];
// Rebuilds so far: part of every pawn-cache key, so that entries scored
// with older weights are never found.
std::uint64_t weightsVersion = 0;

// An evaluation untraced records nothing; a traced one notes each weight it
// adds (a member of strongWeights) with the times it adds it.
struct NoTrace {};
inline void note(NoTrace*, const EvalPair&, float) {}
inline void note(StrongEvalTrace* trace, const EvalPair& w, float times) {
    if (times == 0) return;
    if (trace->count == StrongEvalTrace::maxTerms) {
        trace->overflow = true;
        return;
    }
    const auto offset =
        reinterpret_cast<const char*>(&w) - reinterpret_cast<const char*>(&strongWeights);
    trace->terms[trace->count++] = {static_cast<int>(offset / sizeof(int)), times};
}

template <class Trace>
inline void add(Trace* trace, EvalPair& sum, const EvalPair& w, int sign) {
    sum.mg += sign * w.mg;
    sum.eg += sign * w.eg;
    note(trace, w, static_cast<float>(sign));
}

// Squares a slider on s reaches along the rays: empty ones, then the first
// piece of any colour (the border adds no bit).
template <int N>
inline Bits slide(const Position& pos, Square s, const int (&rays)[N]) {
    Bits att = 0;
#pragma GCC unroll 4
    for (int d : rays) {
        Square t = s + d;
        while (pos.board[t].type == pieceEmpty) {
            att |= bitOf[t];
            t += d;
        }
        att |= bitOf[t];
    }
    return att;
}

}  // namespace

// The defaults are tarn-tool tune's (strong/tuned.h); the hand-set weights
// they were tuned from are in the history of this file.
const StrongWeights strongDefaultWeights = strongTunedWeights;
int strongEvalTerms = evalTermsDefault;
int strongUseNnue = 1;
StrongWeights strongWeights = strongTunedWeights;

void strongEvalRebuild() {
    const StrongWeights& w = strongWeights;
    ++weightsVersion;
    for (int code = 0; code < 14; ++code)
        for (int s = 0; s < 144; ++s) pieceSquare[code][s] = {0, 0};
    for (int code = whitePawn; code <= blackRoyal; ++code) {
        const int kind = kindOf(code);
        const bool white = code & 1;
        for (int s = 0; s < 144; ++s) {
            if (rankOf[s] < 0) continue;
            const int row = white ? 7 - rankOf[s] : rankOf[s];
            const EvalPair sq = w.psqt[kind][row * 8 + fileOf[s]];
            const int sign = white ? 1 : -1;
            pieceSquare[code][s] = {sign * (w.material[kind].mg + sq.mg),
                                    sign * (w.material[kind].eg + sq.eg)};
        }
    }
}

int strongPhase(const Board& b) {
    const Position& pos = b.pos;
    int phase = 0;
    for (int i = 1; i <= pos.pieceCount; ++i) {
        const int code = pos.board[pos.pieceList[i]].type;
        if (code >= whitePawn && code <= blackRoyal) phase += phaseUnit[kindOf(code)];
    }
    return phase < fullPhase ? phase : fullPhase;
}

namespace {

// The terms of the pawns alone into e: structure, passed pawns by rank and
// file, and which pawns are passed.
template <class Trace>
void scorePawns(const Bits (&pawns)[2], const Bits (&pawnAttacks)[2], StrongPawnEntry& e,
                Trace* trace) {
    const StrongWeights& w = strongWeights;
    EvalPair sum{0, 0};
    for (int side = 0; side < 2; ++side) {
        const int enemy = side ^ 1, sign = side ? 1 : -1;
        e.passed[side] = 0;
        for (Bits b = pawns[side]; b; b &= b - 1) {
            const int sq = std::countr_zero(b);
            const int file = sq & 7, rank = side ? sq >> 3 : 7 - (sq >> 3);
            const Bits bit = Bits{1} << sq;
            const Bits beside = ((bit & ~fileA) >> 1) | ((bit & ~fileH) << 1);
            const bool supported = pawnAttacks[side] & bit;
            const bool phalanx = pawns[side] & beside;
            if (!(pawns[side] & neighbourFiles[file])) add(trace, sum, w.pawnIsolated, sign);
            if (pawns[side] & frontSpan[side][sq]) add(trace, sum, w.pawnDoubled, sign);
            if (supported) add(trace, sum, w.pawnSupported[rank], sign);
            if (phalanx) add(trace, sum, w.pawnPhalanx[rank], sign);
            const int stop = side ? sq + 8 : sq - 8;
            if (stop < 0 || stop > 63) continue;  // a pawn a FEN put on its last rank
            if (!supported && !phalanx &&
                !(pawns[side] & neighbourFiles[file] & ~passedSpan[side][sq]) &&
                (pawnAttacks[enemy] & (Bits{1} << stop)))
                add(trace, sum, w.pawnBackward, sign);
            if (pawns[enemy] & passedSpan[side][sq]) continue;
            e.passed[side] |= bit;
            add(trace, sum, w.passed[rank], sign);
            if (file == 0 || file == 7) add(trace, sum, w.passedRookFile, sign);
        }
    }
    e.score = sum;
}

// What the passes over the pieces learn, for the terms after them. The
// passes below are forced inline into evaluate(), so that its sums and maps
// stay in registers as when they were one routine.
struct EvalMaps {
    EvalPair sum;                // the terms so far, White's view
    Bits occupied[2];            // [side] pieces and pawns
    Bits pawns[2];               // [side]
    Bits occupiedBy[14];         // by piece code
    int pieceCount[14];          // by piece code
    int phase;                   // phase units of the pieces, before the cap
    std::uint64_t pawnKey;       // the pawns' placement
    Bits pawnAttacks[2];         // [side] squares its pawns attack
    int royalSq[2];              // [side] the royal piece's square, 0..63
    Bits zone[2];                // [side] around its royal piece: jump and step squares
    Bits attacks[2];             // [side] squares it attacks
    Bits reachOf[2][kindCount];  // [side][kind] squares its pieces of a kind reach
    int units[2];                // [side] its attack on the enemy royal piece's zone
    int attackers[2];            // [side] its pieces that take part in that attack
};

// 1. Material and squares; the maps of the pieces and pawns; counts.
template <class Trace>
[[gnu::always_inline]] inline void scanPieces(const Position& pos, EvalMaps& m, EvalPair& sum,
                                              Trace* trace) {
    const StrongWeights& w = strongWeights;
    for (int i = 1; i <= pos.pieceCount; ++i) {
        const Square s = pos.pieceList[i];
        const int code = pos.board[s].type;
        if (code == pieceBorder) continue;  // a captured entry
        const int side = code & 1;
        sum.mg += pieceSquare[code][s].mg;
        sum.eg += pieceSquare[code][s].eg;
        if constexpr (!std::is_same_v<Trace, NoTrace>) {
            const int row = side ? 7 - rankOf[s] : rankOf[s];
            const float sign = side ? 1.0f : -1.0f;
            note(trace, w.material[kindOf(code)], sign);
            note(trace, w.psqt[kindOf(code)][row * 8 + fileOf[s]], sign);
        }
        ++m.pieceCount[code];
        m.occupied[side] |= bitOf[s];
        m.occupiedBy[code] |= bitOf[s];
        if (code <= blackPawn) {
            m.pawns[side] |= bitOf[s];
            m.pawnKey ^= keyValue(pieceKeys[code][s]);
        }
        m.phase += phaseUnit[kindOf(code)];
    }
    m.pawnAttacks[1] = ((m.pawns[1] & ~fileA) << 7) | ((m.pawns[1] & ~fileH) << 9);
    m.pawnAttacks[0] = ((m.pawns[0] & ~fileA) >> 9) | ((m.pawns[0] & ~fileH) >> 7);
    for (int side = 0; side < 2; ++side) {
        m.royalSq[side] = square64[pos.kingSquare[side]];
        m.zone[side] = jumpMask[m.royalSq[side]] | stepMask[m.royalSq[side]];
        m.attacks[side] = m.pawnAttacks[side];
    }
}

// 2. Each piece's reach: mobility, rook files, pawn threats, and the attack
// on the enemy royal piece's zone.
template <class Trace>
[[gnu::always_inline]] inline void scoreReach(const Position& pos, EvalMaps& m, EvalPair& sum,
                                              Trace* trace) {
    const StrongWeights& w = strongWeights;
    const int terms = strongEvalTerms;
    const bool mobility = terms & evalTermMobility, pieces = terms & evalTermPieces;
    for (int i = 1; i <= pos.pieceCount && (terms & ~evalTermPawns); ++i) {
        const Square s = pos.pieceList[i];
        const int code = pos.board[s].type;
        if (code <= blackPawn) continue;  // pawns, and captured entries
        const int side = code & 1, enemy = side ^ 1, sign = side ? 1 : -1;
        const int sq = square64[s];
        const Bits area = ~m.occupied[side] & ~m.pawnAttacks[enemy];
        Bits reach;
        switch (kindOf(code)) {
            case kindCommoner:
                reach = stepMask[sq];
                if (mobility) add(trace, sum, w.mobilityCommoner[count(reach & area)], sign);
                break;
            case kindBishop:
                reach = slide(pos, s, diagonalRays);
                if (mobility) add(trace, sum, w.mobilityBishop[count(reach & area)], sign);
                break;
            case kindRook: {
                reach = slide(pos, s, straightRays);
                if (mobility) add(trace, sum, w.mobilityRook[count(reach & area)], sign);
                const Bits file = fileA << (sq & 7);
                if (pieces && !(file & m.pawns[side]))
                    add(trace, sum, (file & m.pawns[enemy]) ? w.rookHalfOpenFile : w.rookOpenFile,
                        sign);
                break;
            }
            case kindQueen:
                reach = slide(pos, s, diagonalRays) | slide(pos, s, straightRays);
                if (mobility) add(trace, sum, w.mobilityQueen[count(reach & area)], sign);
                break;
            default:  // the royal piece
                reach = jumpMask[sq];
                break;
        }
        m.attacks[side] |= reach;
        m.reachOf[side][kindOf(code)] |= reach;
        if (pieces && (bitOf[s] & m.pawnAttacks[enemy])) add(trace, sum, w.threatByPawn, sign);
        if (const Bits hit = reach & m.zone[enemy]) {
            m.units[side] += w.royalAttackUnits[kindOf(code)] * count(hit);
            ++m.attackers[side];
        }
    }
}

// 2b. Pieces attacked by lesser ones, or attacked and not defended.
template <class Trace>
[[gnu::always_inline]] inline void scoreThreats(const Position& pos, EvalMaps& m, EvalPair& sum,
                                                Trace* trace) {
    const StrongWeights& w = strongWeights;
    for (int side = 0; side < 2; ++side) {
        const int enemy = side ^ 1, sign = side ? 1 : -1;
        const Bits byMinor = m.reachOf[enemy][kindCommoner] | m.reachOf[enemy][kindBishop];
        for (int kind = kindCommoner; kind <= kindQueen; ++kind) {
            const Bits mine = m.occupiedBy[2 * kind + 2 - side];
            add(trace, sum, w.threatByMinor[kind], sign * count(mine & byMinor));
            add(trace, sum, w.threatByRook[kind], sign * count(mine & m.reachOf[enemy][kindRook]));
        }
        const Bits loose = m.occupied[side] & ~m.pawns[side] & m.attacks[enemy] & ~m.attacks[side];
        add(trace, sum, w.hanging, sign * count(loose & ~bitOf[pos.kingSquare[side]]));
    }
}

// 3. The royal pieces: safe jump squares, the enemy's attack (with its safe
// checking squares), the pawns in front.
template <class Trace>
[[gnu::always_inline]] inline void scoreRoyals(const Position& pos, EvalMaps& m, EvalPair& sum,
                                               Trace* trace) {
    const StrongWeights& w = strongWeights;
    const int terms = strongEvalTerms;
    for (int side = 0; side < 2; ++side) {
        const int enemy = side ^ 1, sign = side ? 1 : -1;
        const int sq = m.royalSq[side];
        const int flights = count(jumpMask[sq] & ~m.occupied[side] & ~m.attacks[enemy]);
        add(trace, sum, w.royalFlight[flights], sign);
        if (terms & evalTermChecks) {
            // Squares an enemy piece reaches and checks from, unguarded.
            const Square royal = pos.kingSquare[side];
            const Bits straight = slide(pos, royal, straightRays);
            const Bits diagonal = slide(pos, royal, diagonalRays);
            const Bits safe = ~m.attacks[side] & ~m.occupied[enemy];
            const Bits* r = m.reachOf[enemy];
            m.units[enemy] +=
                w.royalCheckUnits[kindRook] * count(r[kindRook] & straight & safe) +
                w.royalCheckUnits[kindBishop] * count(r[kindBishop] & diagonal & safe) +
                w.royalCheckUnits[kindQueen] * count(r[kindQueen] & (straight | diagonal) & safe) +
                w.royalCheckUnits[kindCommoner] * count(r[kindCommoner] & stepMask[sq] & safe);
        }
        const int enemyQueens = m.pieceCount[side ? blackQueen : whiteQueen];
        if (m.attackers[enemy] >= 2 || (m.attackers[enemy] == 1 && enemyQueens > 0)) {
            int penalty = m.units[enemy] * m.units[enemy] * w.royalSafetyScale / 256;
            if (penalty > w.royalSafetyCap) penalty = w.royalSafetyCap;
            sum.mg -= sign * penalty;
            if constexpr (!std::is_same_v<Trace, NoTrace>) trace->fixedMg -= sign * penalty;
        }
        const int front = side ? sq + 8 : sq - 8;
        if (front >= 0 && front < 64) {
            const Bits row = Bits{0xFF} << (front & ~7);
            const Bits shield = ((Bits{1} << front) | stepMask[front]) & row;
            add(trace, sum, w.royalShield, sign * count(m.pawns[side] & shield));
        }
    }
}

// 4. Pawns: the structure (from the cache when it has it), then the passed
// ones against the pieces in their way and the royal pieces' race.
template <class Trace>
[[gnu::always_inline]] inline void scorePawnTerms(const EvalMaps& m, EvalPair& sum,
                                                  StrongPawnCache* cache, Trace* trace) {
    const StrongWeights& w = strongWeights;
    StrongPawnEntry scratch;
    StrongPawnEntry* e = &scratch;
    std::uint64_t pawnKey = m.pawnKey;
    if (cache) {
        pawnKey ^= weightsVersion * 0x9E3779B97F4A7C15ULL;
        e = &cache->entry[pawnKey & (strongPawnEntries - 1)];
    }
    if (!cache || e->key != pawnKey) {
        e->key = pawnKey;
        scorePawns(m.pawns, m.pawnAttacks, *e, trace);
    }
    sum.mg += e->score.mg;
    sum.eg += e->score.eg;
    const Bits all = m.occupied[0] | m.occupied[1];
    for (int side = 0; side < 2; ++side) {
        const int enemy = side ^ 1, sign = side ? 1 : -1;
        for (Bits b = e->passed[side]; b; b &= b - 1) {
            const int sq = std::countr_zero(b);
            const int rank = side ? sq >> 3 : 7 - (sq >> 3);
            if (!(all & frontSpan[side][sq])) add(trace, sum, w.passedFreePath[rank], sign);
            if (rank >= 3) {
                const int stop = side ? sq + 8 : sq - 8;
                const int weight = rank - 2;
                add(trace, sum, w.passedEnemyRoyalJumps,
                    sign * weight * jumpDistance[m.royalSq[enemy]][stop]);
                add(trace, sum, w.passedOwnRoyalJumps,
                    sign * weight * jumpDistance[m.royalSq[side]][stop]);
            }
        }
    }
}

// 6. Blends the sums by phase (a side ahead without pawns and by less than
// a minor piece's worth can hardly win); the side to move's view, with the
// tempo, within +-20000.
template <class Trace>
[[gnu::always_inline]] inline int blend(const Position& pos, const EvalMaps& m, EvalPair sum,
                                        Trace* trace) {
    const StrongWeights& w = strongWeights;
    const int phase = m.phase < fullPhase ? m.phase : fullPhase;
    int score = (sum.mg * phase + sum.eg * (fullPhase - phase)) / fullPhase;
    const int strong = score > 0 ? 1 : 0;
    if (m.pawns[strong] == 0) {
        int material[2] = {0, 0};
        for (int code = whiteCommoner; code <= blackQueen; ++code)
            material[code & 1] += w.material[kindOf(code)].eg * m.pieceCount[code];
        if (material[strong] - material[strong ^ 1] < w.material[kindBishop].eg) {
            score /= 4;
            if constexpr (!std::is_same_v<Trace, NoTrace>) {
                for (int i = 0; i < trace->count; ++i) trace->terms[i].coefficient /= 4;
                trace->fixedMg /= 4;
            }
        }
    }
    score = pos.side == sideWhite ? score : -score;
    score += (w.tempo.mg * phase + w.tempo.eg * (fullPhase - phase)) / fullPhase;
    if (score > 20000) score = 20000;
    if (score < -20000) score = -20000;
    if constexpr (!std::is_same_v<Trace, NoTrace>) {
        note(trace, w.tempo, pos.side == sideWhite ? 1.0f : -1.0f);
        trace->phase = phase;
        trace->score = score;
    }
    return score;
}

// The whole evaluation; the pawn structure comes from cache when given (never
// with a trace, which must see every term).
template <class Trace>
int evaluate(const Position& pos, StrongPawnCache* cache, Trace* trace) {
    const StrongWeights& w = strongWeights;
    const int terms = strongEvalTerms;
    // 0. A draw by material: no term (the trace stays empty).
    if (onlyRoyalPieces(pos)) {
        if constexpr (!std::is_same_v<Trace, NoTrace>) trace->phase = trace->score = 0;
        return 0;
    }
    EvalMaps m{};
    EvalPair sum{0, 0};  // the terms, White's view

    // 1. Material and squares; maps; counts.
    scanPieces(pos, m, sum, trace);

    // 2. Each piece's reach, then the pieces it threatens; the pawns' share
    // of the attack on the royal pieces.
    scoreReach(pos, m, sum, trace);
    if (terms & evalTermThreats) scoreThreats(pos, m, sum, trace);
    m.units[0] += w.royalAttackUnits[kindPawn] * count(m.pawnAttacks[0] & m.zone[1]);
    m.units[1] += w.royalAttackUnits[kindPawn] * count(m.pawnAttacks[1] & m.zone[0]);

    // 3. The royal pieces.
    if (terms & evalTermRoyal) scoreRoyals(pos, m, sum, trace);

    // 4. Pawns.
    if (terms & evalTermPawns) scorePawnTerms(m, sum, cache, trace);

    // 5. Whole-board terms.
    const bool pieces = terms & evalTermPieces;
    if (pieces && m.pieceCount[whiteBishop] >= 2) add(trace, sum, w.bishopPair, 1);
    if (pieces && m.pieceCount[blackBishop] >= 2) add(trace, sum, w.bishopPair, -1);

    // 6. Blend by phase.
    return blend(pos, m, sum, trace);
}

}  // namespace

int strongEvaluate(const Board& b) { return evaluate<NoTrace>(b.pos, nullptr, nullptr); }

int strongEvaluateCached(const Board& b, StrongPawnCache& cache) {
    return evaluate<NoTrace>(b.pos, &cache, nullptr);
}

int strongEvaluateTraced(const Board& b, StrongEvalTrace& trace) {
    trace.count = 0;
    trace.overflow = false;
    trace.fixedMg = 0;
    return evaluate(b.pos, nullptr, &trace);
}
