// tables/generate.cpp: the retrograde solver.
//
// A balance is solved one pawn step at a time: its pawn sets of one advance
// total together (a move of a man other than a pawn keeps the total, a
// mirror image too), the farthest advanced first, so that a pawn move
// always leads to a part already solved or to another table. Two passes
// over each part: the first counts plies to mate (dtm), with the values of
// positions after a capture, promotion or pawn move ("exits") taken from
// the solved parts and smaller tables; the second counts plies to the
// winner's next exit into a position won under the fifty-move rule, or to
// mate (dtz), where exits into other positions count as draws. Each pass:
//   1. marks every slot legal or not, counts each position's quiet
//      successors as the back moves from them will meet it, and records the
//      best exit;
//   2. walks the plies n = 0, 1, ...: a position lost in n makes every
//      predecessor won in n + 1; a position won in n takes one from each
//      predecessor's count, and a predecessor left with none (and no better
//      exit) is lost in one ply more than its longest-lasting move.
#include "tables/generate.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tables/moves.h"

namespace {

// Calls work(begin, end, worker) on chunks of [0, n), on threads threads
// (worker: 0..threads-1, the thread's own number).
template <class F>
void parallelFor(std::uint64_t n, int threads, const F& work) {
    constexpr std::uint64_t chunk = 4096;
    std::atomic<std::uint64_t> next{0};
    auto run = [&](int worker) {
        for (;;) {
            const std::uint64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= n) return;
            work(begin, std::min(n, begin + chunk), worker);
        }
    };
    if (threads <= 1 || n <= chunk) {
        run(0);
        return;
    }
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(run, i);
    for (std::thread& t : pool) t.join();
}

// Lists of entries, one per worker, that parallelFor walks as one.
using EntryLists = std::vector<std::vector<std::uint32_t>>;

// Calls work(entry, worker) for every entry of lists, on threads threads.
template <class F>
void forEachListed(const EntryLists& lists, int threads, const F& work) {
    std::vector<std::uint64_t> start(lists.size() + 1, 0);
    for (std::size_t i = 0; i < lists.size(); ++i) start[i + 1] = start[i] + lists[i].size();
    parallelFor(start.back(), threads, [&](std::uint64_t begin, std::uint64_t end, int worker) {
        std::size_t l = static_cast<std::size_t>(
            std::upper_bound(start.begin(), start.end(), begin) - start.begin() - 1);
        for (std::uint64_t i = begin; i < end; ++i) {
            while (i >= start[l + 1]) ++l;
            work(lists[l][i - start[l]], worker);
        }
    });
}

// The word of a position while solving: state (2 bits), ply (14 bits),
// quiet successors not yet known won for the opponent (16 bits).
constexpr std::uint32_t stUnknown = 0, stWin = 1, stLoss = 2, stPending = 3;
constexpr std::uint32_t word(std::uint32_t state, std::uint32_t ply, std::uint32_t count) {
    return (state << 30) | (ply << 16) | count;
}
constexpr std::uint32_t stateOf(std::uint32_t w) { return w >> 30; }
constexpr std::uint32_t plyOf(std::uint32_t w) { return (w >> 16) & 0x3FFF; }
constexpr std::uint32_t countOf(std::uint32_t w) { return w & 0xFFFF; }
constexpr std::uint32_t maxPly = 0x3FFF;

constexpr std::uint16_t noExit = 0xFFFF;
constexpr std::uint16_t drawExit = 0xFFFF;  // in exitLoss: a capture holds the draw

constexpr std::uint8_t flagLegal = 1, flagCheck = 2, flagMoves = 4;
// The dtz pass's exits: one that wins under the rule, one that holds the
// draw (or a result the rule spoils), one that loses under the rule.
constexpr std::uint8_t flagRuleWinExit = 8, flagRuleDrawExit = 16, flagRuleLossExit = 32;

enum class Pass { dtm, dtz };

// Whether m stays in the part being solved: a quiet move of a man that can
// walk back.
bool inPart(const TablePos& p, const TableMove& m) {
    return m.captured < 0 && m.promotion < 0 && tableSlotWalksBack(p, m.from);
}

// The table being made, with its solved parts, and the smaller ones.
struct Sources {
    const TableData& own;
    const TableSet& subs;
    // Both entries of q (normalized, any balance); false when no table has it.
    bool find(const TablePos& q, std::int16_t& dtm, std::int16_t& dtz) const {
        if (q.men == own.layout.material.others + 2) {
            const TableMaterial m = materialOf(q);
            bool same = true;
            for (int i = 0; i < m.others; ++i)
                same &= m.kind[i] == own.layout.material.kind[i] &&
                        m.colour[i] == own.layout.material.colour[i];
            if (same) {
                const std::uint64_t e = static_cast<std::uint64_t>(q.stm) * own.layout.size +
                                        positionIndex(own.layout, q);
                dtm = own.dtm[e];
                dtz = own.dtz[e];
                return true;
            }
        }
        return lookupPosition(subs, q, dtm, dtz);
    }
};

// The order of values for the side to move: a shorter win first, a longer
// loss before a shorter one.
int dtmRank(int v) { return v > 0 ? 100000 - v : v == 0 ? 0 : -100000 - v; }

// The value after exit m from p, for the side to move after it: its dtm and
// its value under the rule, en passant captures that m's double step opens
// included. False when a table is missing.
bool exitValue(const Sources& from, const TablePos& p, const TableMove& m, std::int16_t& dtm,
               TableValue& value) {
    const TablePos child = tableAfter(p, m);
    std::int16_t z = 0;
    bool any = true;
    TableMove ep[2];
    const int eps = m.doubleStep ? tableEnPassantCaptures(child, m.from, ep) : 0;
    if (eps > 0) {
        // The stored entry knows the child without en passant: it counts
        // only when the child has another legal move.
        TableMove moves[tableMaxMoves];
        const int n = tableMoves(child, moves);
        any = false;
        for (int i = 0; i < n && !any; ++i) any = tableMoveLegal(child, moves[i]);
    }
    dtm = 0;
    value = tvDraw;
    bool first = true;
    if (any) {
        if (!from.find(tableNormalized(child), dtm, z)) return false;
        value = tableValue(dtm, z);
        first = false;
    }
    for (int i = 0; i < eps; ++i) {
        std::int16_t gm, gz;
        if (!from.find(tableNormalized(tableAfter(child, ep[i])), gm, gz)) return false;
        const std::int16_t cm = gm < 0   ? static_cast<std::int16_t>(-gm)
                                : gm > 0 ? static_cast<std::int16_t>(-gm - 2)
                                         : 0;
        const auto cv = static_cast<TableValue>(-tableValue(gm, gz));
        if (first || dtmRank(cm) > dtmRank(dtm)) dtm = cm;
        if (first || cv > value) value = cv;
        first = false;
    }
    return true;
}

// One part of a table, solved for both passes. prepare() walks the part
// once for what both passes share (legality, check, the exits' values for
// each pass, the quiet successor counts); solve() then runs one pass.
struct Solver {
    const TableLayout& layout;
    const Sources& sources;
    int threads;
    std::uint64_t lo, part;  // the part: indices [lo, lo + part) of each side to move
    std::uint64_t total;
    TablePos blank;  // the balance's men, squares unset
    std::vector<std::atomic<std::uint32_t>> words;
    std::vector<std::uint16_t> counts;  // quiet successors, for each pass's start
    std::vector<std::uint8_t> flags;
    std::vector<std::uint16_t> exitWin, exitLoss;  // the dtm pass's; the dtz pass's are flags
    std::atomic<std::uint32_t> highest{0};
    std::atomic<bool> missing{false};
    // Entries settled at the ply being walked back from, and at the next.
    EntryLists now, next;

    Solver(const TableLayout& l, const Sources& s, int t, std::uint64_t first, std::uint64_t count)
        : layout(l),
          sources(s),
          threads(t),
          lo(first),
          part(count),
          total(2 * count),
          blank(positionTemplate(l.material)),
          words(total),
          counts(total),
          flags(total),
          exitWin(total),
          exitLoss(total),
          now(static_cast<std::size_t>(std::max(1, t))),
          next(now.size()) {}

    std::uint64_t global(std::uint64_t e) const { return (e / part) * layout.size + lo + e % part; }
    bool decode(std::uint64_t e, TablePos& p) const {
        p = blank;
        p.stm = static_cast<int>(e / part);
        return decodeIndex(layout, lo + e % part, p);
    }
    void raise(std::uint32_t ply) {
        std::uint32_t h = highest.load(std::memory_order_relaxed);
        while (ply > h && !highest.compare_exchange_weak(h, ply, std::memory_order_relaxed)) {
        }
    }
    // The best exits of e in pass: the shortest win (noExit: none), and
    // drawExit when an exit holds the draw, else the longest loss (0: none).
    std::uint16_t winExit(Pass pass, std::uint64_t e) const {
        if (pass == Pass::dtm) return exitWin[e];
        return (flags[e] & flagRuleWinExit) ? 1 : noExit;
    }
    std::uint16_t lossExit(Pass pass, std::uint64_t e) const {
        if (pass == Pass::dtm) return exitLoss[e];
        return (flags[e] & flagRuleDrawExit) ? drawExit : (flags[e] & flagRuleLossExit) ? 1 : 0;
    }

    // Calls f(entry of q) for every legal predecessor q of p (part entry e)
    // by a quiet move.
    template <class F>
    void predecessors(std::uint64_t e, const TablePos& p, const F& f) const {
        const int mover = 1 - p.stm;
        const std::uint64_t index = lo + e % part;
        const std::uint64_t side = static_cast<std::uint64_t>(mover) * part;
        for (int s = 0; s < p.men; ++s) {
            if (p.colour[s] != mover || !tableSlotWalksBack(p, s)) continue;
            int from[27];
            std::uint64_t indices[27];
            const int n = tableLegalUnmoveSquares(p, s, from);
            positionIndicesAfterStep(layout, index, p, s, from, n, indices);
            for (int i = 0; i < n; ++i) f(side + indices[i] - lo);
        }
    }

    void prepare() {
        // Legality, check, exits.
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end, int) {
            TablePos p;
            TableMove moves[tableMaxMoves];
            for (std::uint64_t e = begin; e < end; ++e) {
                words[e].store(0, std::memory_order_relaxed);
                exitWin[e] = noExit;
                exitLoss[e] = 0;
                flags[e] = 0;
                if (!decode(e, p) || !tablePositionLegal(p)) continue;
                std::uint8_t f = flagLegal;
                if (tableInCheck(p)) f |= flagCheck;
                const int count = tableLegalMoves(p, moves);
                if (count > 0) f |= flagMoves;
                bool draw = false;
                for (int i = 0; i < count; ++i) {
                    if (inPart(p, moves[i])) continue;
                    std::int16_t dtm;
                    TableValue value;
                    if (!exitValue(sources, p, moves[i], dtm, value)) {
                        missing = true;
                        continue;
                    }
                    // dtm: the opponent mated in -dtm - 1 after the exit
                    // (a win in -dtm plies), or mating in dtm (a loss in
                    // dtm + 1). dtz: an exit is one ply, and only the rule's
                    // wins and losses count.
                    if (dtm < 0)
                        exitWin[e] = static_cast<std::uint16_t>(std::min<int>(exitWin[e], -dtm));
                    else if (dtm == 0)
                        draw = true;
                    else
                        exitLoss[e] =
                            static_cast<std::uint16_t>(std::max<int>(exitLoss[e], dtm + 1));
                    f |= value == tvLoss  ? flagRuleWinExit
                         : value == tvWin ? flagRuleLossExit
                                          : flagRuleDrawExit;
                }
                if (draw) exitLoss[e] = drawExit;
                flags[e] = f;
            }
        });
        // Quiet successors, counted from the successors' side.
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end, int) {
            TablePos p;
            for (std::uint64_t e = begin; e < end; ++e) {
                if (!(flags[e] & flagLegal)) continue;
                decode(e, p);
                predecessors(e, p, [&](std::uint64_t q) {
                    words[q].fetch_add(1, std::memory_order_relaxed);
                });
            }
        });
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end, int) {
            for (std::uint64_t e = begin; e < end; ++e)
                counts[e] =
                    static_cast<std::uint16_t>(countOf(words[e].load(std::memory_order_relaxed)));
        });
    }

    // Mates, and positions whose only moves are exits into lost ones; the
    // latest ply at which an exit can settle a position.
    std::uint32_t start(Pass pass) {
        highest = 0;
        std::atomic<std::uint32_t> latestExit{0};
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end, int worker) {
            std::uint32_t latest = 0;
            for (std::uint64_t e = begin; e < end; ++e) {
                words[e].store(counts[e], std::memory_order_relaxed);
                if (!(flags[e] & flagLegal)) continue;
                const std::uint16_t win = winExit(pass, e), loss = lossExit(pass, e);
                if (loss != drawExit) latest = std::max<std::uint32_t>(latest, loss);
                if (win != noExit) {
                    latest = std::max<std::uint32_t>(latest, win);
                    raise(win);
                    continue;
                }
                if (counts[e] != 0 || loss == drawExit) continue;
                if (!(flags[e] & flagMoves)) {
                    if (flags[e] & flagCheck) {
                        words[e].store(word(stLoss, 0, 0), std::memory_order_relaxed);
                        now[worker].push_back(static_cast<std::uint32_t>(e));
                    }
                    continue;  // else stalemate: a draw
                }
                words[e].store(word(stPending, loss, 0), std::memory_order_relaxed);
                raise(loss);
            }
            std::uint32_t l = latestExit.load(std::memory_order_relaxed);
            while (latest > l &&
                   !latestExit.compare_exchange_weak(l, latest, std::memory_order_relaxed)) {
            }
        });
        return latestExit.load();
    }

    void settle(Pass pass, std::uint64_t q, std::uint32_t n, bool lost,
                std::vector<std::uint32_t>& settled) {
        std::uint32_t w = words[q].load(std::memory_order_relaxed);
        for (;;) {
            if (stateOf(w) != stUnknown) return;
            std::uint32_t after;
            if (lost) {
                after = word(stWin, n + 1, 0);
            } else {
                const std::uint32_t c = countOf(w) - 1;
                after = word(stUnknown, 0, c);
                const std::uint16_t loss = lossExit(pass, q);
                if (c == 0 && winExit(pass, q) == noExit && loss != drawExit) {
                    const std::uint32_t ply = std::max<std::uint32_t>(n + 1, loss);
                    after = word(ply == n + 1 ? stLoss : stPending, ply, 0);
                }
            }
            if (words[q].compare_exchange_weak(w, after, std::memory_order_relaxed)) {
                const std::uint32_t s = stateOf(after);
                if (s != stUnknown) raise(plyOf(after));
                if (s == stWin || s == stLoss) settled.push_back(static_cast<std::uint32_t>(q));
                return;
            }
        }
    }

    int solve(Pass pass) {
        const std::uint32_t latestExit = start(pass);
        std::uint32_t n = 0;
        for (; n <= highest.load() && n < maxPly; ++n) {
            // Wins by an exit and pending losses that fall due now: none
            // after the latest exit's ply.
            if (n <= latestExit)
                parallelFor(
                    total, threads, [&](std::uint64_t begin, std::uint64_t end, int worker) {
                        for (std::uint64_t e = begin; e < end; ++e) {
                            if (!(flags[e] & flagLegal)) continue;
                            const std::uint32_t w = words[e].load(std::memory_order_relaxed);
                            std::uint32_t after;
                            if (stateOf(w) == stUnknown && winExit(pass, e) == n)
                                after = word(stWin, n, 0);
                            else if (stateOf(w) == stPending && plyOf(w) == n)
                                after = word(stLoss, n, 0);
                            else
                                continue;
                            words[e].store(after, std::memory_order_relaxed);
                            now[worker].push_back(static_cast<std::uint32_t>(e));
                        }
                    });
            // Back from the positions settled at ply n.
            forEachListed(now, threads, [&](std::uint32_t e, int worker) {
                TablePos p;
                decode(e, p);
                const bool lost = stateOf(words[e].load(std::memory_order_relaxed)) == stLoss;
                predecessors(e, p,
                             [&](std::uint64_t q) { settle(pass, q, n, lost, next[worker]); });
            });
            for (std::size_t i = 0; i < now.size(); ++i) {
                now[i].clear();
                std::swap(now[i], next[i]);
            }
        }
        for (auto& l : now) std::vector<std::uint32_t>().swap(l);
        for (auto& l : next) std::vector<std::uint32_t>().swap(l);
        return static_cast<int>(n);
    }

    // Writes the part's entries into out (a whole table's).
    void store(std::vector<std::int16_t>& out) {
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end, int) {
            for (std::uint64_t e = begin; e < end; ++e) {
                const std::uint32_t w = words[e].load(std::memory_order_relaxed);
                std::int16_t v = 0;
                if (!(flags[e] & flagLegal))
                    v = tableInvalid;
                else if (stateOf(w) == stWin)
                    v = static_cast<std::int16_t>(plyOf(w));
                else if (stateOf(w) == stLoss)
                    v = static_cast<std::int16_t>(-static_cast<int>(plyOf(w)) - 1);
                out[global(e)] = v;
            }
        });
    }
};

// The expected entry of p from its successors' values (each for the side
// to move after the move): the smallest win, else a draw, else the longest loss.
std::int16_t bestOf(bool anyMove, bool inCheck, int bestWin, bool draw, int longestLoss) {
    if (!anyMove) return inCheck ? -1 : 0;
    if (bestWin >= 0) return static_cast<std::int16_t>(bestWin);
    if (draw) return 0;
    return static_cast<std::int16_t>(-longestLoss - 1);
}

}  // namespace

TableData generateTable(const TableMaterial& m, const TableSet& subs, int threads,
                        TableGenStats& stats, const TablePartHook& beforePart) {
    TableData t;
    t.layout = makeLayout(m);
    t.name = materialName(m);
    t.dtm.assign(2 * t.layout.size, tableInvalid);
    t.dtz.assign(2 * t.layout.size, tableInvalid);
    const Sources sources{t, subs};
    stats = TableGenStats{};
    const std::vector<std::uint64_t>& steps = t.layout.stepStart;
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
        const std::uint64_t lo = steps[k] * t.layout.pieceSlots;
        const std::uint64_t count = (steps[k + 1] - steps[k]) * t.layout.pieceSlots;
        if (beforePart && !beforePart(t.layout.stepAdvance[k])) {
            t.dtm.clear();
            t.dtz.clear();
            return t;
        }
        Solver solver(t.layout, sources, threads, lo, count);
        solver.prepare();
        if (solver.missing) {
            t.dtm.clear();
            t.dtz.clear();
            return t;
        }
        for (Pass pass : {Pass::dtm, Pass::dtz}) {
            stats.levels = std::max(stats.levels, solver.solve(pass));
            solver.store(pass == Pass::dtm ? t.dtm : t.dtz);
        }
    }
    for (std::int16_t v : t.dtm) stats.positions += v != tableInvalid;
    return t;
}

namespace {

// verifyTable's count for the part of slots [first, first + count) of each
// side to move.
std::uint64_t verifyPart(const TableData& t, const Sources& sources, int threads,
                         std::uint64_t first, std::uint64_t count) {
    std::atomic<std::uint64_t> wrong{0};
    std::atomic<bool> missing{false};
    // Slot j of the walk: the part's slot j % count with side j / count.
    parallelFor(2 * count, threads, [&](std::uint64_t begin, std::uint64_t end, int) {
        TablePos p;
        TableMove moves[tableMaxMoves];
        std::uint64_t bad = 0;
        for (std::uint64_t j = begin; j < end; ++j) {
            const std::uint64_t e = (j / count) * t.layout.size + first + j % count;
            p = positionTemplate(t.layout.material);
            p.stm = static_cast<int>(e / t.layout.size);
            const bool legal = decodeIndex(t.layout, e % t.layout.size, p) && tablePositionLegal(p);
            if (!legal) {
                bad += t.dtm[e] != tableInvalid || t.dtz[e] != tableInvalid;
                continue;
            }
            int winM = -1, lossM = -1, winZ = -1, lossZ = -1;
            bool drawM = false, drawZ = false, any = false;
            const int n = tableLegalMoves(p, moves);
            for (int i = 0; i < n; ++i) {
                any = true;
                std::int16_t vm, vz;
                if (!inPart(p, moves[i])) {
                    TableValue v;
                    if (!exitValue(sources, p, moves[i], vm, v)) {
                        missing = true;
                        return;
                    }
                    // An exit is one ply to the next exit; only the rule's
                    // wins and losses count.
                    vz = v == tvWin ? 1 : v == tvLoss ? -1 : 0;
                    if (vz < 0)
                        winZ = 1;
                    else if (vz > 0)
                        lossZ = std::max(lossZ, 1);
                    else
                        drawZ = true;
                } else {
                    const TablePos q = tableAfter(p, moves[i]);
                    const std::uint64_t qe = static_cast<std::uint64_t>(q.stm) * t.layout.size +
                                             positionIndex(t.layout, q);
                    vm = t.dtm[qe];
                    vz = t.dtz[qe];
                    if (vz < 0)
                        winZ = winZ < 0 ? -vz : std::min(winZ, -vz);
                    else if (vz > 0)
                        lossZ = std::max(lossZ, vz + 1);
                    else
                        drawZ = true;
                }
                if (vm < 0)
                    winM = winM < 0 ? -vm : std::min(winM, -vm);
                else if (vm > 0)
                    lossM = std::max(lossM, vm + 1);
                else
                    drawM = true;
            }
            const bool check = tableInCheck(p);
            const std::int16_t wantM = bestOf(any, check, winM, drawM, lossM);
            const std::int16_t wantZ = bestOf(any, check, winZ, drawZ, lossZ);
            bad += (wantM != t.dtm[e]) + (wantZ != t.dtz[e]);
        }
        wrong.fetch_add(bad, std::memory_order_relaxed);
    });
    return missing ? ~0ull : wrong.load();
}

}  // namespace

std::uint64_t verifyTable(const TableData& t, const TableSet& subs, int threads,
                          const TablePartHook& beforePart) {
    if (t.dtm.size() != 2 * t.layout.size || t.dtz.size() != t.dtm.size()) return ~0ull;
    const Sources sources{t, subs};
    const std::vector<std::uint64_t>& steps = t.layout.stepStart;
    std::uint64_t wrong = 0;
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
        if (beforePart && !beforePart(t.layout.stepAdvance[k])) return ~0ull;
        const std::uint64_t part = verifyPart(t, sources, threads, steps[k] * t.layout.pieceSlots,
                                              (steps[k + 1] - steps[k]) * t.layout.pieceSlots);
        if (part == ~0ull) return ~0ull;
        wrong += part;
    }
    return wrong;
}

TableSummary summarizeTable(const TableData& t) {
    TableSummary s;
    for (std::uint64_t e = 0; e < t.dtm.size(); ++e) {
        const std::int16_t v = t.dtm[e];
        if (v == tableInvalid) continue;
        const int stm = static_cast<int>(e / t.layout.size);
        ++s.legal[stm];
        if (v > 0) {
            ++s.won[stm];
            if (tableValue(v, t.dtz[e]) == tvCursedWin) ++s.cursed[stm];
            if (v > s.longestMate) {
                s.longestMate = v;
                s.longestEntry = e;
            }
        }
    }
    return s;
}
