// strong/endtables.cpp: the endgame tables in the strong search.
#include "strong/endtables.h"

#include <memory>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/tablefolder.h"
#include "strong/threads.h"
#include "strong/tt.h"
#include "tables/table.h"

namespace {

// Each searcher thread's cache, and the openings count it was made for.
struct ThreadCache {
    std::unique_ptr<ProbeCache, void (*)(ProbeCache*)> cache{nullptr, nullptr};
    unsigned openings = 0;
};
ThreadCache threadCaches[maxSearchThreads];

// The men on the board.
int menOf(const Position& p) {
    int men = 0;
    for (int i = 1; i <= p.pieceCount; ++i)
        if (p.pieceList[i]) ++men;
    return men;
}

// An entry (dtm or dtz, as tables/table.h keeps them) as an order for the
// side to move: a win sooner above a win later above a draw above a loss
// later above a loss sooner.
int entryOrder(int v) { return v > 0 ? 100000 - v : v == 0 ? 0 : -100000 - v; }

// The entry of the position after a move that reached child (child to
// move), for the side that made it: its dtm, and its dtz where the move
// resets the fifty-move count (a capture, a pawn move).
int dtmBefore(int child) { return child < 0 ? -child : child > 0 ? -(child + 2) : 0; }
int dtzAfterReset(const ProbeResult& child) {
    if (child.value == tvLoss) return 1;  // a reset into a position won under the rule
    if (child.value == tvWin) return -(child.dtz + 2);
    return 0;
}

// The entry of b's position: the stored one, and where an en passant
// square is set (the stored entry leaves en passant out), the better of it
// and each legal en passant capture, dtm and dtz each by its own order;
// the captures' alone where the stored position has no legal move (its
// entry, stalemate or mate, is of a position without them).
bool probeBoard(const TableFolder& folder, ProbeCache& cache, Board& b, ProbeResult& out) {
    if (b.pos.en_pas == 0) return probePosition(folder, cache, b.pos, out);
    Position stored = b.pos;
    stored.en_pas = 0;
    if (!probePosition(folder, cache, stored, out)) return false;
    MoveScore moves[maxMovesPerList];
    const int count = generateMovesTo(b, moves, false);
    bool captures = false, others = false;
    int bestDtm = 0, bestDtz = 0;
    for (int i = 0; i < count; ++i) {
        const Move move = moves[i].move;
        const bool enPassant = (move & flagEnPassant) != 0;
        if (!enPassant && others) continue;
        ProbeResult child;
        const bool legal = makeMove(b, move) == 0;
        const bool known = legal && enPassant && probePosition(folder, cache, b.pos, child);
        unmakeMove(b);
        if (!legal) continue;
        if (!enPassant) {
            others = true;
            continue;
        }
        if (!known) return false;
        const int dtm = dtmBefore(child.dtm), dtz = dtzAfterReset(child);
        if (!captures || entryOrder(dtm) > entryOrder(bestDtm)) bestDtm = dtm;
        if (!captures || entryOrder(dtz) > entryOrder(bestDtz)) bestDtz = dtz;
        captures = true;
    }
    if (!captures) return true;
    if (!others || entryOrder(bestDtm) > entryOrder(out.dtm))
        out.dtm = static_cast<std::int16_t>(bestDtm);
    if (!others || entryOrder(bestDtz) > entryOrder(out.dtz))
        out.dtz = static_cast<std::int16_t>(bestDtz);
    out.value = tableValue(out.dtm, out.dtz);
    return true;
}

// What an entry is worth under the fifty-move rule with the count at
// fifty, for the side to move at ply: score and bound (strongProbeNode),
// and an order of the outcomes (higher: better for the side to move).
struct Outcome {
    int score;
    int bound;
    int order;
    bool exact;  // a mate within the count
};
Outcome outcomeOf(const ProbeResult& r, int fifty, int ply) {
    const int left = tableRulePlies - (fifty < tableRulePlies ? fifty : tableRulePlies);
    if (r.dtm > 0) {
        if (r.dtm <= left) return {strongMate - ply - r.dtm, boundExact, 300000 - r.dtm, true};
        if (r.dtz > 0 && r.dtz <= left)
            return {strongTableWin - ply, boundLower, 200000 - r.dtz, false};
    } else if (r.dtm < 0) {
        const int mated = -r.dtm - 1;
        if (mated <= left) return {-strongMate + ply + mated, boundExact, -300000 + mated, true};
        if (r.dtz < 0 && -r.dtz - 1 <= left)
            return {-strongTableWin + ply, boundUpper, -200000 + (-r.dtz - 1), false};
    }
    return {0, boundExact, 0, false};
}

bool rootCandidate(const Position& p) {
    return searchTables.largest > 0 && p.castleFlags == 0 && menOf(p) <= searchTables.largest;
}

}  // namespace

ProbeCache* strongTableCache(int thread) {
    if (searchTables.largest == 0 || thread < 0 || thread >= maxSearchThreads) return nullptr;
    ThreadCache& c = threadCaches[thread];
    if (!c.cache || c.openings != searchTablesOpenings) {
        c.cache = makeProbeCache();
        c.openings = searchTablesOpenings;
    }
    return c.cache.get();
}

bool strongProbeNode(StrongSearcher& s, int ply, int& score, int& bound, bool& countFree) {
    const Position& p = s.board.pos;
    if (!s.tableCache || menOf(p) > searchTables.largest) return false;
    ProbeResult r;
    if (!probeBoard(searchTables, *s.tableCache, s.board, r)) return false;
    ++s.tableHits;
    const Outcome o = outcomeOf(r, p.fifty, ply);
    score = o.score;
    bound = o.bound;
    countFree = p.fifty == 0 || o.score == outcomeOf(r, 0, ply).score;
    return true;
}

bool strongRankRootByTables(StrongSearcher& s) {
    if (!s.tableCache || !rootCandidate(s.board.pos) || s.rootCount == 0) return false;
    int order[maxMovesPerList];
    bool exact[maxMovesPerList];
    for (int i = 0; i < s.rootCount; ++i) {
        StrongRootMove& root = s.rootMoves[i];
        makeMove(s.board, root.move);
        ProbeResult r;
        const bool known = probeBoard(searchTables, *s.tableCache, s.board, r);
        const int fifty = s.board.pos.fifty;
        unmakeMove(s.board);
        if (!known) return false;
        ++s.tableHits;
        const Outcome o = outcomeOf(r, fifty, 1);
        root.tableScore = -o.score;
        order[i] = -o.order;
        exact[i] = o.exact;
    }
    int best = 0;
    for (int i = 1; i < s.rootCount; ++i)
        if (order[i] > order[best]) best = i;
    // A win the rule allows but not yet an exact mate: every move that keeps
    // it; a draw: every move that keeps it; else the best distance alone.
    const bool anyWin = order[best] > 0 && !exact[best];
    int kept = 0;
    for (int i = 0; i < s.rootCount; ++i) {
        const bool keeps = anyWin ? order[i] > 0 : order[i] == order[best];
        if (!keeps) continue;
        const StrongRootMove moving = s.rootMoves[i];
        order[kept] = order[i];
        s.rootMoves[kept++] = moving;
    }
    s.rootCount = kept;
    // Best first (equal ones keep the ordering scores' order).
    for (int i = 1; i < kept; ++i) {
        const StrongRootMove moving = s.rootMoves[i];
        const int o = order[i];
        int j = i;
        while (j > 0 && order[j - 1] < o) {
            s.rootMoves[j] = s.rootMoves[j - 1];
            order[j] = order[j - 1];
            --j;
        }
        s.rootMoves[j] = moving;
        order[j] = o;
    }
    return true;
}

int strongTableLine(StrongSearcher& s, Move first, Move* line, int max) {
    if (!s.tableCache || max < 1) return 0;
    Board& b = s.board;
    int length = 0;
    makeMove(b, first);
    line[length++] = first;
    ProbeResult here;
    bool known = probeBoard(searchTables, *s.tableCache, b, here);
    // Each side's move that keeps the best mate distance, until the mate.
    while (known && here.dtm != 0 && length < max) {
        MoveScore moves[maxMovesPerList];
        const int count = generateMovesTo(b, moves, false);
        Move chosen = 0;
        ProbeResult after{};
        int bestOrder = 0;
        for (int i = 0; i < count; ++i) {
            const Move move = moves[i].move;
            if (makeMove(b, move)) {
                unmakeMove(b);
                continue;
            }
            ProbeResult r;
            const bool ok = probeBoard(searchTables, *s.tableCache, b, r);
            unmakeMove(b);
            if (!ok) continue;
            const int o = entryOrder(dtmBefore(r.dtm));
            if (!chosen || o > bestOrder) {
                chosen = move;
                bestOrder = o;
                after = r;
            }
        }
        if (!chosen) break;  // mate: the line is whole
        makeMove(b, chosen);
        line[length++] = chosen;
        here = after;
    }
    for (int i = 0; i < length; ++i) unmakeMove(b);
    return length;
}
