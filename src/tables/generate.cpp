// tables/generate.cpp: the retrograde solver.
//
// Two passes over the same balance: the first counts plies to mate (dtm),
// with the values of positions after a capture taken from the smaller
// tables; the second counts plies to the winner's next capture into a
// position won under the fifty-move rule, or to mate (dtz), where captures
// into other positions count as draws. Each pass:
//   1. marks every slot legal or not, counts each position's quiet
//      successors as the back moves from them will meet it, and records the
//      best exit by capture;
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

template <class F>
void parallelFor(std::uint64_t n, int threads, const F& work) {
    constexpr std::uint64_t chunk = 4096;
    std::atomic<std::uint64_t> next{0};
    auto run = [&] {
        for (;;) {
            const std::uint64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= n) return;
            work(begin, std::min(n, begin + chunk));
        }
    };
    if (threads <= 1 || n <= chunk) {
        run();
        return;
    }
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(run);
    for (std::thread& t : pool) t.join();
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

enum class Pass { dtm, dtz };

// Where a capture of each slot leads.
struct Exit {
    const TableData* table = nullptr;  // nullptr: two bare royal knights
    bool flip = false;
};

struct Solver {
    const TableLayout& layout;
    const Exit* exits;
    Pass pass;
    int threads;
    std::uint64_t total;
    std::vector<std::atomic<std::uint32_t>> words;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint16_t> exitWin, exitLoss;
    std::atomic<std::uint32_t> highest{0};

    Solver(const TableLayout& l, const Exit* e, Pass p, int t)
        : layout(l), exits(e), pass(p), threads(t), total(2 * l.size), words(total),
          flags(total), exitWin(total), exitLoss(total) {}

    bool decode(std::uint64_t e, TablePos& p) const {
        p = positionTemplate(layout.material);
        p.stm = static_cast<int>(e / layout.size);
        return decodeIndex(layout, e % layout.size, p);
    }
    std::uint64_t entry(const TablePos& p) const {
        return static_cast<std::uint64_t>(p.stm) * layout.size + positionIndex(layout, p);
    }
    void raise(std::uint32_t ply) {
        std::uint32_t h = highest.load(std::memory_order_relaxed);
        while (ply > h && !highest.compare_exchange_weak(h, ply, std::memory_order_relaxed)) {
        }
    }

    // The value, for the side to move after it, of capture move m from p.
    std::int16_t exitValue(const TablePos& p, const TableMove& m) const {
        const Exit& x = exits[m.captured];
        if (!x.table) return 0;
        TablePos q = tableWithout(tableAfter(p, m), m.captured);
        if (x.flip) q = tableFlipColours(q);
        const std::uint64_t e =
            static_cast<std::uint64_t>(q.stm) * x.table->layout.size + positionIndex(x.table->layout, q);
        if (pass == Pass::dtm) return x.table->dtm[e];
        const TableValue v = tableValue(x.table->dtm[e], x.table->dtz[e]);
        return v == tvWin ? 1 : v == tvLoss ? -1 : 0;
    }

    // Calls f(entry of q) for every legal predecessor q of p by a quiet move.
    template <class F>
    void predecessors(const TablePos& p, const F& f) const {
        const int mover = 1 - p.stm;
        for (int s = 0; s < p.men; ++s) {
            if (p.colour[s] != mover) continue;
            int from[27];
            const int n = tableUnmoveSquares(p, s, from);
            for (int i = 0; i < n; ++i) {
                TablePos q = p;
                q.sq[s] = from[i];
                q.stm = mover;
                if (tableAttacked(q, q.sq[p.stm], mover)) continue;
                f(entry(q));
            }
        }
    }

    void init() {
        // 1a. Legality, check, exits by capture.
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end) {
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
                const int n = tableMoves(p, moves);
                for (int i = 0; i < n; ++i) {
                    const TablePos q = tableAfter(p, moves[i]);
                    if (tableAttacked(q, q.sq[p.stm], q.stm)) continue;
                    f |= flagMoves;
                    if (moves[i].captured < 0) continue;
                    const std::int16_t v = exitValue(p, moves[i]);
                    if (v < 0) {
                        // The opponent is lost after the capture.
                        const int ply = pass == Pass::dtm ? -v - 1 + 1 : 1;
                        exitWin[e] = static_cast<std::uint16_t>(std::min<int>(exitWin[e], ply));
                    } else if (v == 0) {
                        exitLoss[e] = drawExit;
                    } else if (exitLoss[e] != drawExit) {
                        const int ply = pass == Pass::dtm ? v + 1 : 1;
                        exitLoss[e] = static_cast<std::uint16_t>(std::max<int>(exitLoss[e], ply));
                    }
                }
                flags[e] = f;
            }
        });
        // 1b. Quiet successors, counted from the successors' side.
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end) {
            TablePos p;
            for (std::uint64_t e = begin; e < end; ++e) {
                if (!(flags[e] & flagLegal)) continue;
                decode(e, p);
                predecessors(p, [&](std::uint64_t q) { words[q].fetch_add(1, std::memory_order_relaxed); });
            }
        });
        // 1c. Mates, and positions whose only moves capture into lost ones.
        parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end) {
            for (std::uint64_t e = begin; e < end; ++e) {
                if (!(flags[e] & flagLegal)) continue;
                if (exitWin[e] != noExit) {
                    raise(exitWin[e]);
                    continue;
                }
                if (countOf(words[e].load(std::memory_order_relaxed)) != 0 || exitLoss[e] == drawExit)
                    continue;
                if (!(flags[e] & flagMoves)) {
                    if (flags[e] & flagCheck) words[e].store(word(stLoss, 0, 0), std::memory_order_relaxed);
                    continue;  // else stalemate: a draw
                }
                words[e].store(word(stPending, exitLoss[e], 0), std::memory_order_relaxed);
                raise(exitLoss[e]);
            }
        });
    }

    void settle(std::uint64_t q, std::uint32_t n, bool lost) {
        std::uint32_t w = words[q].load(std::memory_order_relaxed);
        for (;;) {
            if (stateOf(w) != stUnknown) return;
            std::uint32_t next;
            if (lost) {
                next = word(stWin, n + 1, 0);
            } else {
                const std::uint32_t c = countOf(w) - 1;
                next = word(stUnknown, 0, c);
                if (c == 0 && exitWin[q] == noExit && exitLoss[q] != drawExit) {
                    const std::uint32_t ply = std::max<std::uint32_t>(n + 1, exitLoss[q]);
                    next = word(ply == n + 1 ? stLoss : stPending, ply, 0);
                }
            }
            if (words[q].compare_exchange_weak(w, next, std::memory_order_relaxed)) {
                if (stateOf(next) != stUnknown) raise(plyOf(next));
                return;
            }
        }
    }

    int solve() {
        std::uint32_t n = 0;
        for (; n <= highest.load() && n < maxPly; ++n) {
            // 2a. Wins by capture and pending losses that fall due now.
            parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end) {
                for (std::uint64_t e = begin; e < end; ++e) {
                    if (!(flags[e] & flagLegal)) continue;
                    const std::uint32_t w = words[e].load(std::memory_order_relaxed);
                    if (stateOf(w) == stUnknown && exitWin[e] == n)
                        words[e].store(word(stWin, n, 0), std::memory_order_relaxed);
                    else if (stateOf(w) == stPending && plyOf(w) == n)
                        words[e].store(word(stLoss, n, 0), std::memory_order_relaxed);
                }
            });
            // 2b. Back from the positions settled at ply n.
            parallelFor(total, threads, [&](std::uint64_t begin, std::uint64_t end) {
                TablePos p;
                for (std::uint64_t e = begin; e < end; ++e) {
                    if (!(flags[e] & flagLegal)) continue;
                    const std::uint32_t w = words[e].load(std::memory_order_relaxed);
                    const std::uint32_t s = stateOf(w);
                    if ((s != stWin && s != stLoss) || plyOf(w) != n) continue;
                    decode(e, p);
                    const bool lost = s == stLoss;
                    predecessors(p, [&](std::uint64_t q) { settle(q, n, lost); });
                }
            });
        }
        return static_cast<int>(n);
    }

    std::vector<std::int16_t> result() const {
        std::vector<std::int16_t> out(total);
        for (std::uint64_t e = 0; e < total; ++e) {
            const std::uint32_t w = words[e].load(std::memory_order_relaxed);
            if (!(flags[e] & flagLegal))
                out[e] = tableInvalid;
            else if (stateOf(w) == stWin)
                out[e] = static_cast<std::int16_t>(plyOf(w));
            else if (stateOf(w) == stLoss)
                out[e] = static_cast<std::int16_t>(-static_cast<int>(plyOf(w)) - 1);
            else
                out[e] = 0;
        }
        return out;
    }
};

void findExits(const TableMaterial& m, const TableSet& subs, Exit* exits, bool& missing) {
    missing = false;
    const TablePos p = positionTemplate(m);
    for (int s = 2; s < p.men; ++s) {
        const TablePos q = tableWithout(p, s);
        if (q.men == 2) continue;
        TableMaterial sub = materialOf(q);
        if (!materialIsCanonical(sub)) {
            sub = flipMaterial(sub);
            exits[s].flip = true;
        }
        exits[s].table = findTable(subs, sub);
        if (!exits[s].table) missing = true;
    }
}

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
                        TableGenStats& stats) {
    TableData t;
    t.layout = makeLayout(m);
    t.name = materialName(m);
    Exit exits[tableMaxMen];
    bool missing;
    findExits(m, subs, exits, missing);
    if (missing) return t;
    {
        Solver dtm(t.layout, exits, Pass::dtm, threads);
        dtm.init();
        stats.levels = dtm.solve();
        t.dtm = dtm.result();
    }
    {
        Solver dtz(t.layout, exits, Pass::dtz, threads);
        dtz.init();
        stats.levels = std::max(stats.levels, dtz.solve());
        t.dtz = dtz.result();
    }
    stats.positions = 0;
    for (std::int16_t v : t.dtm) stats.positions += v != tableInvalid;
    return t;
}

std::uint64_t verifyTable(const TableData& t, const TableSet& subs, int threads) {
    Exit exits[tableMaxMen];
    bool missing;
    findExits(t.layout.material, subs, exits, missing);
    if (missing || t.dtm.size() != 2 * t.layout.size || t.dtz.size() != t.dtm.size()) return ~0ull;
    std::atomic<std::uint64_t> wrong{0};
    parallelFor(2 * t.layout.size, threads, [&](std::uint64_t begin, std::uint64_t end) {
        TablePos p;
        TableMove moves[tableMaxMoves];
        std::uint64_t bad = 0;
        for (std::uint64_t e = begin; e < end; ++e) {
            p = positionTemplate(t.layout.material);
            p.stm = static_cast<int>(e / t.layout.size);
            const bool legal = decodeIndex(t.layout, e % t.layout.size, p) && tablePositionLegal(p);
            if (!legal) {
                bad += t.dtm[e] != tableInvalid || t.dtz[e] != tableInvalid;
                continue;
            }
            int winM = -1, lossM = -1, winZ = -1, lossZ = -1;
            bool drawM = false, drawZ = false, any = false;
            const int n = tableMoves(p, moves);
            for (int i = 0; i < n; ++i) {
                TablePos q = tableAfter(p, moves[i]);
                if (tableAttacked(q, q.sq[p.stm], q.stm)) continue;
                any = true;
                std::int16_t vm, vz;
                if (moves[i].captured >= 0) {
                    q = tableWithout(q, moves[i].captured);
                    std::int16_t sm = 0, sz = 0;
                    if (q.men > 2 && !lookupPosition(subs, q, sm, sz)) return;
                    const TableValue v = tableValue(sm, sz);
                    vm = sm;
                    // A capture is one ply to the next capture; only the
                    // rule's wins and losses count.
                    vz = v == tvWin ? 1 : v == tvLoss ? -1 : 0;
                    if (vz < 0) winZ = 1;
                    else if (vz > 0) lossZ = std::max(lossZ, 1);
                    else drawZ = true;
                } else {
                    const std::uint64_t qe =
                        static_cast<std::uint64_t>(q.stm) * t.layout.size + positionIndex(t.layout, q);
                    vm = t.dtm[qe];
                    vz = t.dtz[qe];
                    if (vz < 0) winZ = winZ < 0 ? -vz : std::min(winZ, -vz);
                    else if (vz > 0) lossZ = std::max(lossZ, vz + 1);
                    else drawZ = true;
                }
                if (vm < 0) winM = winM < 0 ? -vm : std::min(winM, -vm);
                else if (vm > 0) lossM = std::max(lossM, vm + 1);
                else drawM = true;
            }
            const bool check = tableInCheck(p);
            const std::int16_t wantM = bestOf(any, check, winM, drawM, lossM);
            const std::int16_t wantZ = bestOf(any, check, winZ, drawZ, lossZ);
            bad += (wantM != t.dtm[e]) + (wantZ != t.dtz[e]);
        }
        wrong.fetch_add(bad, std::memory_order_relaxed);
    });
    return wrong.load();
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
