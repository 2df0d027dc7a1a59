// tables/table.cpp: looking positions up in a set of tables.
#include "tables/table.h"

#include "tables/moves.h"

namespace {

// The men of a balance by side and kind, 2 bits a count.
std::uint32_t materialKey(const TableMaterial& m) {
    std::uint32_t key = 0;
    // A count has two bits, so four men alike carry into the next kind's field. That is why
    // findTable also compares the number of men.
    for (int i = 0; i < m.others; ++i) key += 1u << (2 * (m.colour[i] * 8 + m.kind[i]));
    return key;
}

}  // namespace

const TableData* findTable(const TableSet& set, const TableMaterial& m) {
    const std::uint32_t key = materialKey(m);
    for (const TableData& t : set.tables)
        if (materialKey(t.layout.material) == key && t.layout.material.others == m.others)
            return &t;
    return nullptr;
}

TableValue tableValue(std::int16_t dtm, std::int16_t dtz) {
    // tableInvalid is negative, so it must be caught before the sign tests or it would read as a
    // loss.
    if (dtm == tableInvalid || dtm == 0) return tvDraw;
    if (dtm > 0) return (dtz > 0 && dtz <= tableRulePlies) ? tvWin : tvCursedWin;
    // A loss stores -(d + 1): dtz -101 is 100 plies and still a loss, -102 is saved by the rule.
    return (dtz < 0 && -dtz - 1 <= tableRulePlies) ? tvLoss : tvBlessedLoss;
}

TableMaterial materialOf(const TablePos& p) {
    TableMaterial m;
    m.others = p.men - 2;
    for (int i = 0; i < m.others; ++i) {
        m.kind[i] = p.kind[2 + i];
        m.colour[i] = p.colour[2 + i];
    }
    return m;
}

bool lookupPosition(const TableSet& set, const TablePos& p, std::int16_t& dtm, std::int16_t& dtz) {
    TablePos normal = tableNormalized(p);
    if (normal.men == 2) {
        dtm = dtz = 0;
        return true;
    }
    TableMaterial m = materialOf(normal);
    const TablePos* q = &normal;
    TablePos flipped;
    if (!materialIsCanonical(m)) {
        flipped = tableFlipColours(normal);
        q = &flipped;
        m = flipMaterial(m);
    }
    const TableData* t = findTable(set, m);
    if (!t) return false;
    // Out of the held indices too: royal knights a knight's move apart give ~0.
    const std::uint64_t held = t->dtm.size() / 2;
    // An index below first wraps round to a huge unsigned number, so the single test against held
    // refuses both ends.
    const std::uint64_t index = positionIndex(t->layout, *q) - t->first;
    if (index >= held) return false;
    const std::uint64_t e = static_cast<std::uint64_t>(q->stm) * held + index;
    dtm = t->dtm[e];
    if (dtm == tableInvalid) return false;
    if (t->dtz.empty()) {  // packed for exits
        // Undoes packedForExits: -5 that stands was stored as -9, whose low bit is 1 and which
        // shifts back to -5. A dtz of 1 or -1 makes tableValue answer tvWin or tvLoss, 0 the
        // cursed or blessed value.
        const bool stands = dtm & 1;
        dtm = static_cast<std::int16_t>(dtm >> 1);
        dtz = static_cast<std::int16_t>(!stands ? 0 : dtm > 0 ? 1 : -1);
        return true;
    }
    dtz = t->dtz[e];
    return true;
}

std::int16_t packedForExits(std::int16_t dtm, std::int16_t dtz) {
    if (dtm == tableInvalid) return dtm;
    const TableValue v = tableValue(dtm, dtz);
    // Needs dtm within 16383 either way: twice -16384 would equal tableInvalid.
    return static_cast<std::int16_t>(2 * dtm + (v == tvWin || v == tvLoss ? 1 : 0));
}

void packTableForExits(TableData& t) {
    // An empty dtz marks a packed table; packing it again would double its entries.
    if (t.dtz.empty()) return;
    for (std::size_t e = 0; e < t.dtm.size(); ++e) t.dtm[e] = packedForExits(t.dtm[e], t.dtz[e]);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::int16_t>().swap(t.dtz);
}
