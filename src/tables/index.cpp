// tables/index.cpp: balances, names and the symmetric index.
#include "tables/index.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace {

// Indexed by kind number, and parseMaterial turns a letter's position back into a kind, so the
// order must follow the kind constants. K comes last so that a search of the first five letters
// leaves it out.
constexpr char kindLetter[] = {'Q', 'R', 'B', 'N', 'P', 'K'};

// Sorts n <= tableMaxOthers numbers in place.
void sortSmall(int* a, int n) {
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && a[j - 1] > a[j]; --j) std::swap(a[j - 1], a[j]);
}

// The royal-knight pairs: id of each canonical (white, black) pair (-1 for
// the others), and for every legal pair the symmetries that make it
// canonical (one, or two when both stand on the long diagonal).
struct PairTables {
    std::array<std::array<int, 64>, 64> id;
    std::array<std::array<std::uint8_t, 64>, 64> transforms;  // bit t set: t canonicalises
    std::vector<std::uint16_t> pairOf;                        // id -> white + 64 * black
};

// With pawns only the left-right mirror keeps the play the same, so white's files 0 to 3 suffice.
// Without them white must stand in the triangle rank <= file <= 3, and when it is on the diagonal,
// black may not stand above it: white 9 with black 17 is refused, while its reflection, 9 with 10,
// is kept.
bool pairCanonical(int w, int b, bool pawns) {
    const int fw = w & 7, rw = w >> 3;
    if (pawns) return fw <= 3;
    if (fw > 3 || rw > fw) return false;
    if (rw == fw && (b >> 3) > (b & 7)) return false;
    return true;
}

// Filled once, then only read; [1] for balances with pawns (left-right
// mirror only).
PairTables makePairTables(bool pawns) {
    PairTables t;
    {
        for (auto& row : t.id) row.fill(-1);
        for (auto& row : t.transforms) row.fill(0);
        for (int w = 0; w < 64; ++w)
            for (int b = 0; b < 64; ++b)
                if (w != b && !knightApart(w, b) && pairCanonical(w, b, pawns)) {
                    // Ids follow the order of discovery, so pairOf, which grows in step, is the
                    // exact inverse that decodeIndex needs.
                    t.id[w][b] = static_cast<int>(t.pairOf.size());
                    t.pairOf.push_back(static_cast<std::uint16_t>(w + 64 * b));
                }
        for (int w = 0; w < 64; ++w)
            for (int b = 0; b < 64; ++b) {
                // Skipped pairs keep an empty symmetry mask, for which positionIndex tries nothing
                // and returns all ones.
                if (w == b || knightApart(w, b)) continue;
                // Symmetries 0 and 1 are the identity and the file mirror; the other six move
                // ranks, which pawns forbid.
                for (int s = 0; s < (pawns ? 2 : 8); ++s)
                    if (pairCanonical(transformSquare(s, w), transformSquare(s, b), pawns))
                        t.transforms[w][b] |= static_cast<std::uint8_t>(1u << s);
            }
    }
    return t;
}

const PairTables& pairTables(bool pawns) {
    // The first call builds both tables, and the language makes other threads wait until they are
    // complete, so workers may call this without a lock.
    static const PairTables tables[2] = {makePairTables(false), makePairTables(true)};
    return tables[pawns ? 1 : 0];
}

// Multiplying before dividing keeps each step exact, since r is then C(n - k + i, i): for C(5, 2)
// it goes 1, 4, 4 * 5 / 2 = 10.
std::uint64_t choose(int n, int k) {
    if (k < 0 || n < k) return 0;
    std::uint64_t r = 1;
    for (int i = 1; i <= k; ++i) r = r * static_cast<std::uint64_t>(n - k + i) / i;
    return r;
}

// C(n, k) for n < 64, k <= tableMaxOthers: the index's set ranks.
struct Binomials {
    std::array<std::array<std::uint32_t, tableMaxOthers + 1>, 64> c{};
};
constexpr Binomials makeBinomials() {
    Binomials b{};
    for (int n = 0; n < 64; ++n)
        for (int k = 0; k <= tableMaxOthers; ++k) {
            // Entries with k > n stay 0. The ranks rely on this: a lowest man on square 0 must add
            // C(0, 1) = 0.
            std::uint64_t r = k <= n ? 1 : 0;
            for (int i = 1; i <= k && k <= n; ++i)
                r = r * static_cast<std::uint64_t>(n - k + i) / i;
            b.c[n][k] = static_cast<std::uint32_t>(r);
        }
    return b;
}
constexpr Binomials binomials = makeBinomials();

// A set of k squares' rank in the combinatorial number system.
std::uint64_t setRank(int* s, int k) {
    // The caller's array is reordered, so it has to be a scratch copy. Sorting makes the rank
    // blind to which of several like men stands where: 5, 2 and 2, 5 both give C(2, 1) + C(5, 2) =
    // 12.
    sortSmall(s, k);
    std::uint64_t r = 0;
    for (int j = 0; j < k; ++j) r += binomials.c[s[j]][j + 1];
    return r;
}

// transformSquare as a table.
struct Transforms {
    std::array<std::array<std::uint8_t, 64>, 8> square{};
};
constexpr Transforms makeTransforms() {
    Transforms t{};
    for (int k = 0; k < 8; ++k)
        for (int sq = 0; sq < 64; ++sq) {
            int f = sq & 7, r = sq >> 3;
            // The swap of file and rank has to come before the mirrors, or the combined symmetries
            // would change meaning: symmetry 5 takes square 1 to file 0, rank 1 and then to file
            // 7, square 15, where mirroring first would end on 48.
            if (k & 4) std::swap(f, r);
            if (k & 1) f = 7 - f;
            if (k & 2) r = 7 - r;
            t.square[k][sq] = static_cast<std::uint8_t>(f + 8 * r);
        }
    return t;
}
constexpr Transforms transforms = makeTransforms();

// Sets of k squares by their rank in the combinatorial number system, for
// decoding (k = 2, 3); filled once.
const std::vector<std::uint32_t>& comboTable(int k) {
    // Only entries 2 and 3 are filled. A single man needs no table, as its rank is its square, and
    // callers handle that case themselves.
    static std::vector<std::uint32_t> tables[4];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int k2 = 2; k2 <= 3; ++k2) {
            tables[k2].resize(choose(64, k2));
            // Enumerate ascending sets in rank order: rank = sum C(s_j, j + 1).
            std::vector<int> sq(k2);
            for (int i = 0; i < k2; ++i) sq[i] = i;
            for (;;) {
                std::uint64_t r = 0;
                std::uint32_t packed = 0;
                for (int i = 0; i < k2; ++i) {
                    r += choose(sq[i], i + 1);
                    // One byte per square, the lowest square in the lowest byte; readers unpack
                    // with a shift of 8 * j.
                    packed |= static_cast<std::uint32_t>(sq[i]) << (8 * i);
                }
                tables[k2][r] = packed;
                // Find the lowest man that can step up without meeting the next one, move it, and
                // reset those below to 0, 1, ... This visits the sets in rank order: {1, 2} of
                // rank 2 is followed by {0, 3} of rank 3.
                int i = 0;
                while (i < k2 && sq[i] + 1 == (i + 1 < k2 ? sq[i + 1] : 64)) ++i;
                // No man can step up, so this was the topmost set, such as {62, 63}.
                if (i == k2) break;
                ++sq[i];
                for (int j = 0; j < i; ++j) sq[j] = j;
            }
        }
    });
    return tables[k];
}

// Keeps m's order, so the kinds come out sorted only if m was built that way. The caller's array
// needs room for every man of that colour.
int sideMen(const TableMaterial& m, int colour, int* kinds) {
    int n = 0;
    for (int i = 0; i < m.others; ++i)
        if (m.colour[i] == colour) kinds[n++] = m.kind[i];
    return n;
}

// Builds the standard form: white's men before black's, each side sorted by kind. Like men thus
// stand next to each other, as makeLayout's grouping needs, and equal balances match slot by slot,
// as sameMaterial needs.
TableMaterial fromSides(const int* white, int nw, const int* black, int nb) {
    TableMaterial m;
    int w[tableMaxOthers], b[tableMaxOthers];
    std::copy(white, white + nw, w);
    std::copy(black, black + nb, b);
    sortSmall(w, nw);
    sortSmall(b, nb);
    for (int i = 0; i < nw; ++i) {
        m.kind[m.others] = w[i];
        m.colour[m.others++] = tableWhite;
    }
    for (int i = 0; i < nb; ++i) {
        m.kind[m.others] = b[i];
        m.colour[m.others++] = tableBlack;
    }
    return m;
}

}  // namespace

int transformSquare(int t, int square) { return transforms.square[t][square]; }

// Only steps of 1 and 2 have squares that add up to 5. The pair tables leave such pairs out,
// because two royal knights there would attack each other.
bool knightApart(int a, int b) {
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df * df + dr * dr == 5;
}

// Follows the order of m's men, so a balance has a single name only in the form fromSides gives:
// "KPQvK" parsed and named again becomes "KQPvK".
std::string materialName(const TableMaterial& m) {
    std::string s = "K";
    for (int i = 0; i < m.others; ++i)
        if (m.colour[i] == tableWhite) s += kindLetter[m.kind[i]];
    s += "vK";
    for (int i = 0; i < m.others; ++i)
        if (m.colour[i] == tableBlack) s += kindLetter[m.kind[i]];
    return s;
}

bool parseMaterial(const std::string& name, TableMaterial& m) {
    // The 'v' divides the sides and a K must open each of them. "KvK" is accepted and gives a
    // balance with no other men.
    const std::size_t v = name.find('v');
    if (v == std::string::npos || v < 1 || name[0] != 'K' || v + 1 >= name.size() ||
        name[v + 1] != 'K')
        return false;
    int sides[2][tableMaxOthers], counts[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const std::size_t from = side == 0 ? 1 : v + 2;
        const std::size_t to = side == 0 ? v : name.size();
        for (std::size_t i = from; i < to; ++i) {
            // The search stops short of K, so a second K within a side fails, as do a second 'v'
            // and lower-case letters.
            const char* at = std::find(kindLetter, kindLetter + 5, name[i]);
            // The limit covers both sides together and is tested before the write, so neither
            // array can overflow.
            if (at == kindLetter + 5 || counts[0] + counts[1] >= tableMaxOthers) return false;
            sides[side][counts[side]++] = static_cast<int>(at - kindLetter);
        }
    }
    // m is assigned only here, so a name that fails leaves the caller's balance as it was.
    m = fromSides(sides[0], counts[0], sides[1], counts[1]);
    return true;
}

// White must have more men or, with equal numbers, a kind list that does not sort after black's:
// KQvKR passes since 0 < 1, and KRvKQ does not. Equal sides pass too, so of a balance and its flip
// at least one is canonical. Both lists must be sorted.
bool materialIsCanonical(const TableMaterial& m) {
    int w[tableMaxOthers], b[tableMaxOthers];
    const int nw = sideMen(m, tableWhite, w), nb = sideMen(m, tableBlack, b);
    if (nw != nb) return nw > nb;
    return !std::lexicographical_compare(b, b + nb, w, w + nw);
}

TableMaterial flipMaterial(const TableMaterial& m) {
    int w[tableMaxOthers], b[tableMaxOthers];
    const int nw = sideMen(m, tableWhite, w), nb = sideMen(m, tableBlack, b);
    return fromSides(b, nb, w, nw);
}

void tableMaterials(int men, bool pawns, TableMaterial* out, int& count, int capacity) {
    // Leaving out pawns relies on their kind number following the commoner's.
    const int last = pawns ? tkPawn : tkCommoner;
    count = 0;
    // men includes the two royal knights, hence the 2 taken off. Starting from one other man
    // leaves the bare pair out.
    for (int others = 1; others <= men - 2 && others <= tableMaxOthers; ++others) {
        // Every multiset of kinds for each split white / black.
        for (int nw = others; nw >= 0; --nw) {
            const int nb = others - nw;
            std::vector<std::vector<int>> whiteSets, blackSets;
            auto sets = [last](int n, std::vector<std::vector<int>>& outSets) {
                std::vector<int> cur(n, 0);
                if (n == 0) {
                    // A side without men still gives one empty set; with no set at all the pairing
                    // below would produce nothing.
                    outSets.push_back(cur);
                    return;
                }
                for (;;) {
                    outSets.push_back(cur);
                    // Raise the rightmost kind that can still grow and copy it to everything on
                    // its right. The list never descends, so each multiset appears once: with last
                    // = 2, {0, 2} is followed by {1, 1}.
                    int i = n - 1;
                    while (i >= 0 && cur[i] == last) --i;
                    if (i < 0) break;
                    ++cur[i];
                    for (int j = i + 1; j < n; ++j) cur[j] = cur[i];
                }
            };
            sets(nw, whiteSets);
            sets(nb, blackSets);
            for (const auto& ws : whiteSets)
                for (const auto& bs : blackSets) {
                    const TableMaterial m = fromSides(ws.data(), nw, bs.data(), nb);
                    // A balance that is not canonical is covered by its flip. Those beyond
                    // capacity are dropped without a sign, and count tells only what was written.
                    if (!materialIsCanonical(m) || count >= capacity) continue;
                    out[count++] = m;
                }
        }
    }
    // Fewer pawns first among balances of as many men (stable: the order
    // above otherwise).
    std::stable_sort(out, out + count, [](const TableMaterial& x, const TableMaterial& y) {
        // A capture leaves fewer men and a promotion fewer pawns, so the balances that a table's
        // exits lead to sort ahead of it, and solving in list order finds them made.
        return x.others != y.others ? x.others < y.others : pawnCount(x) < pawnCount(y);
    });
}

namespace {

// Calls f(source, drop, promote) for each way a move from m leaves it: a
// man taken (drop, -1 none), a pawn promoted (promote, -1 none), or both;
// source is the balance after it in its canonical colouring (no others
// left: two bare royal knights).
template <class F>
void forEachExitKind(const TableMaterial& m, const F& f) {
    // The balance without man drop and with man promote turned into kind, recoloured if needed,
    // since tables exist for canonical colourings.
    auto rebuilt = [&](int drop, int promote, int kind) {
        int sides[2][tableMaxOthers], counts[2] = {0, 0};
        for (int i = 0; i < m.others; ++i) {
            if (i == drop) continue;
            sides[m.colour[i]][counts[m.colour[i]]++] = i == promote ? kind : m.kind[i];
        }
        TableMaterial x = fromSides(sides[0], counts[0], sides[1], counts[1]);
        return materialIsCanonical(x) ? x : flipMaterial(x);
    };
    for (int drop = -1; drop < m.others; ++drop)
        for (int promote = -1; promote < m.others; ++promote) {
            // A man cannot be taken and promote in the same move, and with neither the move stays
            // inside the balance.
            if (promote == drop || (drop < 0 && promote < 0)) continue;
            if (promote >= 0 && m.kind[promote] != tkPawn) continue;
            // A pawn that promotes by a capture takes a man of the other side.
            if (promote >= 0 && drop >= 0 && m.colour[drop] == m.colour[promote]) continue;
            if (promote < 0) {
                f(rebuilt(drop, -1, 0), drop, -1);
                continue;
            }
            // Like men lead to the same result more than once, so f has to cope with repeated
            // balances.
            for (int kind = tkQueen; kind <= tkCommoner; ++kind)
                f(rebuilt(drop, promote, kind), drop, promote);
        }
}

bool sameMaterial(const TableMaterial& a, const TableMaterial& b) {
    if (a.others != b.others) return false;
    for (int i = 0; i < a.others; ++i)
        if (a.kind[i] != b.kind[i] || a.colour[i] != b.colour[i]) return false;
    return true;
}

}  // namespace

int tableSources(const TableMaterial& m, TableMaterial* out, int capacity) {
    int count = 0;
    forEachExitKind(m, [&](const TableMaterial& x, int, int) {
        if (x.others == 0) return;
        // Repeats come from like men and from different exits that meet in one balance; each is
        // kept once.
        for (int i = 0; i < count; ++i)
            if (sameMaterial(out[i], x)) return;
        if (count < capacity) out[count++] = x;
    });
    return count;
}

void sourceWindow(const TableMaterial& m, int advance, const TableLayout& source,
                  std::uint64_t& first, std::uint64_t& end) {
    // The least and the most that a move into source changes the pawns'
    // advance by: a promotion takes 5 (the pawn stood on its seventh rank);
    // a capture by a pawn adds its step; a captured pawn takes 0 to 5.
    constexpr int none = 1000;
    // An inverted range: if no exit reaches source, every step fails the test below and the result
    // is the empty range 0, 0.
    int least = none, most = -none;
    forEachExitKind(m, [&](const TableMaterial& x, int drop, int promote) {
        if (!sameMaterial(x, source.material)) return;
        int lo = 0, hi = 0;
        if (promote >= 0) {
            // A pawn about to promote has advance 5 and its whole share goes. A man taken on the
            // last rank is no pawn, so a capture changes nothing more.
            lo = hi = -5;
        } else {
            bool pawnTakes = false;  // the taking side has a pawn
            for (int i = 0; i < m.others; ++i)
                pawnTakes |= m.kind[i] == tkPawn && m.colour[i] != m.colour[drop];
            // The taken pawn's own advance is unknown here, so the full span is allowed. The range
            // may be wider than the moves need, but not narrower.
            if (m.kind[drop] == tkPawn) lo = -5;
            if (pawnTakes) hi = 1;
        }
        least = std::min(least, lo);
        most = std::max(most, hi);
    });
    first = end = 0;
    bool found = false;
    // makeLayout stores the steps with falling advance, so those that match are neighbours and one
    // range holds them. With a lone pawn at advance 5 and a promotion, 5 - 5 = 0 selects the
    // single step of the pawnless source; at advance 3 nothing matches.
    for (std::size_t k = 0; k + 1 < source.stepStart.size(); ++k) {
        const int a = source.stepAdvance[k];
        if (a < advance + least || a > advance + most) continue;
        if (!found) first = source.stepStart[k] * source.pieceSlots;
        end = source.stepStart[k + 1] * source.pieceSlots;
        found = true;
    }
}

int pawnCount(const TableMaterial& m) {
    int n = 0;
    for (int i = 0; i < m.others; ++i) n += m.kind[i] == tkPawn;
    return n;
}

int royalPairCount(bool pawns) { return static_cast<int>(pairTables(pawns).pairOf.size()); }

int pawnAdvance(const TablePos& p) {
    int n = 0;
    // Each pawn counts 0 on its starting rank up to 5 on its last before promotion: on square 28,
    // rank index 3, a white pawn adds 2 and a black one 3. Negative squares are passed over.
    for (int s = 2; s < p.men; ++s)
        if (p.kind[s] == tkPawn && p.sq[s] >= 0)
            n += p.colour[s] == tableWhite ? (p.sq[s] >> 3) - 1 : 6 - (p.sq[s] >> 3);
    return n;
}

TableLayout makeLayout(const TableMaterial& m) {
    TableLayout l;
    l.material = m;
    l.pawns = pawnCount(m) > 0;
    // Pawn groups first, then the others.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < m.others;) {
            // A group is a run of neighbours alike in kind and colour; its men are interchangeable
            // and share one set rank.
            int j = i + 1;
            while (j < m.others && m.kind[j] == m.kind[i] && m.colour[j] == m.colour[i]) ++j;
            if ((m.kind[i] == tkPawn) == (pass == 0)) {
                l.groupStart[l.groups] = 2 + i;
                l.groupLength[l.groups] = j - i;
                // Pawns have the 48 squares of the six middle ranks. Squares shared between groups
                // are not excluded here; decodeIndex turns such slots down.
                l.groupSlots[l.groups] = choose(pass == 0 ? 48 : 64, j - i);
                ++l.groups;
                l.pawnGroups += pass == 0;
            }
            i = j;
        }
    l.pieceSlots = static_cast<std::uint64_t>(royalPairCount(l.pawns));
    for (int g = l.pawnGroups; g < l.groups; ++g) l.pieceSlots *= l.groupSlots[g];
    // Pawn sets without two pawns on one square, farthest advanced first.
    std::uint64_t combined = 1;
    for (int g = 0; g < l.pawnGroups; ++g) combined *= l.groupSlots[g];
    std::vector<std::pair<int, std::uint32_t>> sets;
    TablePos p = positionTemplate(m);
    for (std::uint64_t c = 0; c < combined && l.pawns; ++c) {
        // c is a mixed-radix number with the last pawn group as its lowest digit, matching how
        // positionIndex composes it, so the digits come off from the last group backwards.
        std::uint64_t rest = c, occupied = 0;
        bool overlap = false;
        for (int g = l.pawnGroups - 1; g >= 0; --g) {
            const std::uint64_t r = rest % l.groupSlots[g];
            rest /= l.groupSlots[g];
            for (int j = 0; j < l.groupLength[g]; ++j) {
                const int sq =
                    8 + static_cast<int>(l.groupLength[g] == 1
                                             ? r
                                             : (comboTable(l.groupLength[g])[r] >> (8 * j)) & 63);
                p.sq[l.groupStart[g] + j] = sq;
                overlap |= (occupied >> sq) & 1;
                occupied |= 1ull << sq;
            }
        }
        // Advance is negated so that an ascending sort puts the farthest advanced first.
        if (!overlap) sets.push_back({-pawnAdvance(p), static_cast<std::uint32_t>(c)});
    }
    std::stable_sort(sets.begin(), sets.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    if (l.pawns) {
        // Sets with two pawns on one square have no rank and keep the all-ones mark.
        l.rankOfPawnSet.assign(combined, ~0u);
        for (std::size_t r = 0; r < sets.size(); ++r) {
            l.pawnSetOf.push_back(sets[r].second);
            l.rankOfPawnSet[sets[r].second] = static_cast<std::uint32_t>(r);
            // Each change of advance opens a new step, a run of pawn ranks the solver treats as
            // one part.
            if (r == 0 || sets[r].first != sets[r - 1].first) {
                l.stepStart.push_back(r);
                l.stepAdvance.push_back(-sets[r].first);
            }
        }
        l.pawnSets = sets.size();
    }
    // A closing bound, so that step k is always [stepStart[k], stepStart[k + 1]). A balance
    // without pawns gets the single step [0, 1) of advance 0.
    l.stepStart.push_back(l.pawns ? l.pawnSets : 1);
    if (!l.pawns) {
        l.stepStart.insert(l.stepStart.begin(), 0);
        l.stepAdvance.push_back(0);
    }
    l.size = l.pawnSets * l.pieceSlots;
    return l;
}

TablePos positionTemplate(const TableMaterial& m) {
    TablePos p;
    // Slots 0 and 1 are the royal knights, white first; the others follow in m's order, which
    // groupStart counts on. The squares are placeholders until decodeIndex or the caller sets
    // them.
    p.men = 2 + m.others;
    p.kind[0] = p.kind[1] = tkRoyal;
    p.colour[0] = tableWhite;
    p.colour[1] = tableBlack;
    for (int i = 0; i < m.others; ++i) {
        p.kind[2 + i] = m.kind[i];
        p.colour[2 + i] = m.colour[i];
    }
    for (int i = 0; i < tableMaxMen; ++i) p.sq[i] = 0;
    return p;
}

std::uint64_t positionIndex(const TableLayout& l, const TablePos& p) {
    const PairTables& pt = pairTables(l.pawns);
    unsigned ts = pt.transforms[p.sq[0]][p.sq[1]];
    // When two symmetries fit, the position has two images with possibly different indices. Taking
    // the smaller gives both the same entry.
    std::uint64_t best = ~0ull;
    while (ts) {
        const int t = __builtin_ctz(ts);
        ts &= ts - 1;
        std::uint64_t pawnSet = 0;
        for (int g = 0; g < l.pawnGroups; ++g) {
            int s[tableMaxOthers];
            const int k = l.groupLength[g];
            // Pawn ranks count from square 8. Only the identity and the file mirror occur with
            // pawns, so the result stays within 0 to 47.
            for (int j = 0; j < k; ++j) s[j] = transformSquare(t, p.sq[l.groupStart[g] + j]) - 8;
            pawnSet = pawnSet * l.groupSlots[g] + setRank(s, k);
        }
        std::uint64_t index = static_cast<std::uint64_t>(
            pt.id[transformSquare(t, p.sq[0])][transformSquare(t, p.sq[1])]);
        for (int g = l.pawnGroups; g < l.groups; ++g) {
            int s[tableMaxOthers];
            const int k = l.groupLength[g];
            for (int j = 0; j < k; ++j) s[j] = transformSquare(t, p.sq[l.groupStart[g] + j]);
            index = index * l.groupSlots[g] + setRank(s, k);
        }
        // The pawn set is the highest digit, which keeps all slots of one advance total in one
        // unbroken range.
        if (l.pawns) index += static_cast<std::uint64_t>(l.rankOfPawnSet[pawnSet]) * l.pieceSlots;
        best = std::min(best, index);
    }
    return best;
}

void positionIndicesAfterStep(const TableLayout& l, std::uint64_t before, const TablePos& p,
                              int slot, const int* to, int n, std::uint64_t* out) {
    // The royal knights stay, so do the symmetry and every other group's
    // rank; with one symmetry (the identity), only slot's group's changes.
    int g = l.groups - 1;
    // What one step of this group's rank is worth in the index: the product of the slots of the
    // groups after it.
    std::uint64_t weight = 1;
    for (; g >= l.pawnGroups; --g) {
        if (slot >= l.groupStart[g] && slot < l.groupStart[g] + l.groupLength[g]) break;
        weight *= l.groupSlots[g];
    }
    // The shortcut fails for a royal knight, for a pawn, whose set rank goes through
    // rankOfPawnSet, and for a pair that is not canonical by the identity alone. Those squares are
    // indexed in full. Otherwise before must be p's own index.
    if (slot < 2 || g < l.pawnGroups || pairTables(l.pawns).transforms[p.sq[0]][p.sq[1]] != 1) {
        TablePos q = p;
        for (int i = 0; i < n; ++i) {
            q.sq[slot] = to[i];
            out[i] = positionIndex(l, q);
        }
        return;
    }
    const int first = l.groupStart[g], k = l.groupLength[g];
    if (k == 1) {
        // A step to a lower square wraps in unsigned arithmetic and the sum wraps back: from 12 to
        // 10 with weight 3 gives before - 6.
        for (int i = 0; i < n; ++i)
            out[i] = before + (static_cast<std::uint64_t>(to[i]) - p.sq[slot]) * weight;
        return;
    }
    // The group's rank with the man on t, its other men o_0 < o_1 < ...
    // and j of them below t: the sum of C(o_i, i + 1) for i < j, C(t, j +
    // 1), and C(o_i, i + 2) for i >= j.
    int then[tableMaxOthers], others[tableMaxOthers], m = 0;
    std::uint64_t below = 0;  // the other men's squares
    for (int j = 0; j < k; ++j) {
        then[j] = p.sq[first + j];
        if (first + j != slot) {
            others[m++] = then[j];
            below |= 1ull << then[j];
        }
    }
    sortSmall(others, m);
    std::uint64_t low[tableMaxOthers + 1], high[tableMaxOthers + 1];
    // low[j] sums the j lowest other men at their own places; high[j] sums the rest, each moved up
    // one place by the man inserted below them.
    low[0] = 0;
    for (int j = 0; j < m; ++j) low[j + 1] = low[j] + binomials.c[others[j]][j + 1];
    high[m] = 0;
    for (int j = m - 1; j >= 0; --j) high[j] = high[j + 1] + binomials.c[others[j]][j + 2];
    // The index with this group's rank taken out. setRank reorders then, which is not read again.
    const std::uint64_t base = before - setRank(then, k) * weight;
    for (int i = 0; i < n; ++i) {
        // Counts the other men below the target. With men on 3 and 9, moving 9 to 1 gives j = 0
        // and C(1, 1) + C(3, 2) = 4, the rank of {1, 3}.
        const int j = __builtin_popcountll(below & ((1ull << to[i]) - 1));
        out[i] = base + (low[j] + binomials.c[to[i]][j + 1] + high[j]) * weight;
    }
}

// p must come from positionTemplate for the same balance; only squares are written, and the side
// to move is left alone. When the result is false, p may already hold squares of a slot that is no
// position.
bool decodeIndex(const TableLayout& l, std::uint64_t i, TablePos& p) {
    if (i >= l.size) return false;
    const std::uint64_t original = i;
    auto place = [&](int g, std::uint64_t r, int offset) {
        const int k = l.groupLength[g];
        if (k == 1) {
            p.sq[l.groupStart[g]] = static_cast<int>(r) + offset;
        } else {
            const std::uint32_t packed = comboTable(k)[r];
            for (int j = 0; j < k; ++j)
                p.sq[l.groupStart[g] + j] = static_cast<int>((packed >> (8 * j)) & 63) + offset;
        }
    };
    std::uint64_t pieces = i % l.pieceSlots;
    if (l.pawns) {
        std::uint64_t set = l.pawnSetOf[i / l.pieceSlots];
        // Digits come off in the reverse of the order positionIndex put them in; a change to one
        // loop must be made in the other.
        for (int g = l.pawnGroups - 1; g >= 0; --g) {
            place(g, set % l.groupSlots[g], 8);
            set /= l.groupSlots[g];
        }
    }
    for (int g = l.groups - 1; g >= l.pawnGroups; --g) {
        place(g, pieces % l.groupSlots[g], 0);
        pieces /= l.groupSlots[g];
    }
    // With every group divided out, what is left of pieces is the pair's id.
    const std::uint16_t pair = pairTables(l.pawns).pairOf[pieces];
    p.sq[0] = pair & 63;
    p.sq[1] = pair >> 6;
    std::uint64_t occupied = 0;
    for (int s = 0; s < p.men; ++s) {
        const std::uint64_t bit = 1ull << p.sq[s];
        // Ranks keep men apart only within a group, so clashes between groups or with a royal
        // knight show up here.
        if (occupied & bit) return false;
        occupied |= bit;
    }
    // Only the identity makes the pair canonical: the slot is the position's
    // own index. Else (both royal knights on the long diagonal) it is when
    // it is the smaller of its images' indices.
    const unsigned ts = pairTables(l.pawns).transforms[p.sq[0]][p.sq[1]];
    if ((ts & (ts - 1)) == 0) return true;
    // Of two mirror slots the larger is refused, so a position is not counted twice. If both
    // images have the same index, the slot stands.
    return positionIndex(l, p) == original;
}
