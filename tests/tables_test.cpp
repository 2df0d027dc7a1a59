// Endgame tables: the index, the table move generator against the board's,
// known results of small endings, the one-ply re-verification, and the
// files (sound ones read back, broken ones refused).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "shell/init.h"
#include "tables/convert.h"
#include "tables/file.h"
#include "tables/generate.h"
#include "tables/moves.h"
#include "tables/probe.h"

namespace {

struct Random {
    unsigned long long s = 0x9E3779B97F4A7C15ull;
    int below(int n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<int>(s % static_cast<unsigned long long>(n));
    }
};

TableMaterial material(const char* name) {
    TableMaterial m;
    EXPECT_TRUE(parseMaterial(name, m)) << name;
    return m;
}

// A random legal position of m.
TablePos randomPosition(const TableMaterial& m, Random& r) {
    TablePos p = positionTemplate(m);
    do {
        for (int s = 0; s < p.men; ++s) p.sq[s] = r.below(64);
        p.stm = r.below(2);
    } while (!tablePositionLegal(p));
    return p;
}

TablePos fromFen(const char* fen) {
    TablePos p;
    EXPECT_TRUE(readFen(fen)) << fen;
    EXPECT_TRUE(tablePosFromPosition(mainBoard.pos, p)) << fen;
    return p;
}

// The 3-men tables, made once for the whole suite (half a second).
class Tables : public testing::Test {
protected:
    static TableSet* set;
    static void SetUpTestSuite() {
        init();
        set = new TableSet;
        for (const char* name : {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"}) {
            TableGenStats stats;
            set->tables.push_back(generateTable(material(name), *set, 2, stats));
        }
    }
    static void TearDownTestSuite() {
        delete set;
        set = nullptr;
    }
    static std::int16_t dtmOf(const char* fen) {
        std::int16_t dtm = 0, dtz = 0;
        EXPECT_TRUE(lookupPosition(*set, fromFen(fen), dtm, dtz)) << fen;
        return dtm;
    }
};
TableSet* Tables::set = nullptr;

TEST(TableIndex, NamesAndBalances) {
    TableMaterial m;
    EXPECT_TRUE(parseMaterial("KRQvK", m));
    EXPECT_EQ(materialName(m), "KQRvK");
    for (const char* bad :
         {"", "K", "KvQ", "KXvK", "KQvKQRB", "KQQQQvK", "KQQvKQQ", "QvK", "KQvKx"})
        EXPECT_FALSE(parseMaterial(bad, m)) << bad;
    EXPECT_TRUE(materialIsCanonical(material("KQvKR")));
    EXPECT_FALSE(materialIsCanonical(material("KRvKQ")));
    EXPECT_FALSE(materialIsCanonical(material("KvKQR")));
    EXPECT_EQ(materialName(flipMaterial(material("KRvKQ"))), "KQvKR");
    TableMaterial list[64];
    int three = 0, four = 0;
    tableMaterials(3, false, list, three, 64);
    tableMaterials(4, false, list, four, 64);
    EXPECT_EQ(three, 4);
    EXPECT_EQ(four, 24);  // 4 + 10 of one side's two men + 10 of one man each
}

// Every mirror image of a position has its index; the index decodes to one
// of them; no stored pair of royal knights is a knight's move apart.
TEST(TableIndex, SymmetricImagesShareOneIndex) {
    Random r;
    for (const char* name : {"KQvK", "KRRvK", "KBvKN", "KQRvK"}) {
        const TableLayout l = makeLayout(material(name));
        for (int n = 0; n < 3000; ++n) {
            const TablePos p = randomPosition(l.material, r);
            const std::uint64_t i = positionIndex(l, p);
            ASSERT_LT(i, l.size);
            std::set<std::vector<int>> images;
            for (int t = 0; t < 8; ++t) {
                TablePos q = p;
                for (int s = 0; s < q.men; ++s) q.sq[s] = transformSquare(t, p.sq[s]);
                ASSERT_EQ(positionIndex(l, q), i) << name << " transform " << t;
                std::vector<int> squares(q.sq, q.sq + q.men);
                // Like men are interchangeable: compare them as a set.
                for (int g = 0; g < l.groups; ++g)
                    std::sort(squares.begin() + l.groupStart[g],
                              squares.begin() + l.groupStart[g] + l.groupLength[g]);
                images.insert(squares);
            }
            TablePos d = positionTemplate(l.material);
            ASSERT_TRUE(decodeIndex(l, i, d)) << name;
            std::vector<int> squares(d.sq, d.sq + d.men);
            for (int g = 0; g < l.groups; ++g)
                std::sort(squares.begin() + l.groupStart[g],
                          squares.begin() + l.groupStart[g] + l.groupLength[g]);
            EXPECT_TRUE(images.count(squares)) << name << " index " << i;
        }
    }
    // A stored slot whose royal knights stand a knight's move apart would
    // be a wasted one: none decodes so.
    const TableLayout l = makeLayout(material("KQvK"));
    for (std::uint64_t i = 0; i < l.size; ++i) {
        TablePos p = positionTemplate(l.material);
        decodeIndex(l, i, p);
        ASSERT_FALSE(knightApart(p.sq[0], p.sq[1]));
        ASSERT_NE(p.sq[0], p.sq[1]);
    }
}

// The table generator's legal moves and check test agree with the board's
// on random positions of every kind of man.
TEST_F(Tables, MovesAgreeWithTheBoard) {
    Random r;
    for (const char* name : {"KQRvK", "KBNvK", "KQvKR", "KNvKB", "KRvKN", "KQQvK", "KPvKP", "KPPvK",
                             "KRvKP", "KNPvK"}) {
        for (int n = 0; n < 400; ++n) {
            const TablePos p = randomPosition(material(name), r);
            const std::string fen = tablePosFen(p);
            ASSERT_TRUE(readFen(fen.c_str())) << fen;
            std::set<std::pair<int, int>> board, table;
            MoveScore list[maxMovesPerList];
            const int count = generateMovesTo(mainBoard, list, false);
            for (int i = 0; i < count; ++i) {
                const Move m = list[i].move;
                if (makeMove(mainBoard, m) == 0) {
                    const int from = moveFrom(m) - 26, to = moveTo(m) - 26;
                    board.insert({from % 12 + 8 * (from / 12), to % 12 + 8 * (to / 12)});
                }
                unmakeMove(mainBoard);
            }
            TableMove moves[tableMaxMoves];
            const int k = tableMoves(p, moves);
            for (int i = 0; i < k; ++i) {
                const TablePos q = tableAfter(p, moves[i]);
                if (!tableAttacked(q, q.sq[p.stm], q.stm))
                    table.insert({p.sq[moves[i].from], moves[i].to});
            }
            EXPECT_EQ(board, table) << fen;
            const int royal = mainBoard.pos.kingSquare[mainBoard.pos.side];
            EXPECT_EQ(squareAttacked(mainBoard, royal, mainBoard.pos.side ^ 1) != 0,
                      tableInCheck(p))
                << fen;
        }
    }
}

// Known results: a queen mates a bare royal knight from nearly every
// position; a rook or a bishop only where the mate stands at once; a
// commoner in fewer than 2 % of positions; the weaker side never wins.
TEST_F(Tables, KnownResultsOfThreeMen) {
    struct Case {
        const char* name;
        double minWon, maxWon;  // share of white-to-move positions won
        int longestMate;        // plies, at most
    };
    const Case cases[] = {
        {"KQvK", 0.99, 1.0, 7},
        {"KRvK", 0.0, 0.01, 1},
        {"KBvK", 0.0, 0.001, 1},
        {"KNvK", 0.005, 0.02, 15},
    };
    for (const Case& c : cases) {
        const TableData* t = findTable(*set, material(c.name));
        ASSERT_NE(t, nullptr);
        const TableSummary s = summarizeTable(*t);
        const double won = static_cast<double>(s.won[tableWhite]) / s.legal[tableWhite];
        EXPECT_GE(won, c.minWon) << c.name;
        EXPECT_LE(won, c.maxWon) << c.name;
        EXPECT_LE(s.longestMate, c.longestMate) << c.name;
        EXPECT_EQ(s.won[tableBlack], 0u) << c.name << ": the bare royal knight won";
        EXPECT_EQ(s.cursed[tableWhite], 0u) << c.name;
    }
    // Single positions (plies: +d the side to move mates, -(d+1) it is mated).
    struct Position {
        const char* fen;
        int dtm;
    };
    const Position positions[] = {
        {"8/8/8/8/8/2k5/8/K6Q w - - 0 1", 7},   // the longest queen mate, 4 moves
        {"8/8/8/8/8/8/8/kKR5 w - - 0 1", 1},    // Kd2 uncovers the rook: mate
        {"8/8/8/8/8/8/8/kKR5 b - - 0 1", 0},    // black to move: no mate follows
        {"k7/8/2Q5/8/8/8/8/K7 b - - 0 1", -1},  // mated: b6 and c7 covered, in check
        {"k7/8/3Q4/8/8/8/8/K7 b - - 0 1", 0},   // stalemate: a draw
        {"8/8/8/8/5N2/8/7k/K7 w - - 0 1", 15},  // the commoner's longest mate, 8 moves
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", 0},  // a rook alone draws
        {"8/4P3/8/8/8/8/8/K6k w - - 0 1",
         5},  // the pawn queens and mates (Fairy-Stockfish: mate 3)
        {"8/8/8/8/8/6P1/8/K4k2 w - - 0 1",
         35},                                   // the pawn's longest win (Fairy-Stockfish: mate 18)
        {"8/8/8/8/8/6P1/8/K4k2 b - - 0 1", 0},  // black to move takes the pawn in time
    };
    for (const Position& c : positions) EXPECT_EQ(dtmOf(c.fen), c.dtm) << c.fen;
    // No position: the side not to move in check (royal knights a knight's
    // move apart, or the rook attacking). Refused, nothing read.
    for (const char* fen : {"7k/8/6K1/8/8/8/8/1R6 w - - 0 1", "7k/8/5K2/8/8/8/8/7R w - - 0 1"}) {
        std::int16_t dtm, dtz;
        EXPECT_FALSE(lookupPosition(*set, fromFen(fen), dtm, dtz)) << fen;
    }
}

// Each entry agrees with the best of its successors; one wrong entry is found.
TEST_F(Tables, OnePlyVerification) {
    for (const TableData& t : set->tables) EXPECT_EQ(verifyTable(t, *set, 2), 0u) << t.name;
    TableSet four = *set;
    TableGenStats stats;
    four.tables.push_back(generateTable(material("KNvKB"), four, 4, stats));
    EXPECT_GT(stats.positions, 1000000u);
    TableData& t = four.tables.back();
    EXPECT_EQ(verifyTable(t, four, 4), 0u);
    for (std::uint64_t e = 0; e < t.dtm.size(); ++e)
        if (t.dtm[e] > 1) {
            t.dtm[e] =
                static_cast<std::int16_t>(t.dtm[e] + 2);  // a longer mate than its moves allow
            break;
        }
    EXPECT_EQ(verifyTable(t, four, 4), 1u);
}

// One thread or several: the same table (with pawns, part by part too).
// The thread sanitizer build runs this one (label threads).
TEST_F(Tables, ThreadsMakeTheSameTable) {
    for (const char* name : {"KNvK", "KPvK"}) {
        TableGenStats a, b;
        const TableData one = generateTable(material(name), *set, 1, a);
        const TableData many = generateTable(material(name), *set, 4, b);
        EXPECT_EQ(one.dtm, many.dtm) << name;
        EXPECT_EQ(one.dtz, many.dtz) << name;
        EXPECT_EQ(one.dtm, findTable(*set, material(name))->dtm) << name;
    }
}

// Sources packed for exits (half the memory) give each position its dtm
// and its value under the rule, so a table made from them is the same.
TEST_F(Tables, SourcesPackedForExitsMakeTheSameTable) {
    TableSet packed = *set;
    for (TableData& t : packed.tables) packTableForExits(t);
    for (const TableData& t : set->tables) {
        const TableData& q = *findTable(packed, t.layout.material);
        ASSERT_TRUE(q.dtz.empty()) << t.name;
        std::uint64_t legal = 0;
        for (std::uint64_t e = 0; e < t.dtm.size(); ++e) {
            TablePos p = positionTemplate(t.layout.material);
            p.stm = static_cast<int>(e / t.layout.size);
            if (!decodeIndex(t.layout, e % t.layout.size, p)) continue;
            std::int16_t m1, z1, m2, z2;
            const bool found = lookupPosition(*set, p, m1, z1);
            ASSERT_EQ(lookupPosition(packed, p, m2, z2), found) << t.name << " " << e;
            if (!found) continue;
            ++legal;
            ASSERT_EQ(m1, m2) << t.name << " " << e;
            ASSERT_EQ(tableValue(m1, z1), tableValue(m2, z2)) << t.name << " " << e;
        }
        EXPECT_GT(legal, 40000u) << t.name;
    }
    TableGenStats a, b;
    const TableData full = generateTable(material("KBvKN"), *set, 2, a);
    const TableData fromPacked = generateTable(material("KBvKN"), packed, 2, b);
    EXPECT_EQ(full.dtm, fromPacked.dtm);
    EXPECT_EQ(full.dtz, fromPacked.dtz);
}

// What each part of a table reaches of a source: a promotion the pawn
// sets of the other pawns' advance (5 less), a capture of a man the same
// pawns (or the taking pawn a rank on), a capture of a pawn its ranks less;
// without pawns in the source, all or nothing.
TEST(TableSources, WindowsHoldThePawnSetsAPartReaches) {
    struct Case {
        const char* table;
        const char* source;
        int advance;
        int pawnSets;  // in the window; -1: the whole source
    };
    const Case cases[] = {
        {"KPvKP", "KQvKP", 5, 8},      // white queens: the black pawn on its start rank
        {"KPvKP", "KQvKP", 7, 8},      // or on any one rank
        {"KPvKP", "KQvKP", 4, 0},      // no pawn on its seventh rank
        {"KPvKP", "KPvK", 3, 40},      // a pawn taken: 0 to 4 ranks left, 5 ranks
        {"KPvKP", "KPvK", 9, 16},      // ... 4 or 5 (the other pawn stands 4 or 5 on)
        {"KQvKP", "KPvK", 2, 16},      // the queen taken by a pawn or not: ranks 2 and 3
        {"KRPvK", "KPvK", 2, 8},       // the rook taken by the royal knight: rank 2 only
        {"KPPvK", "KQPvK", 6, 8},      // the other pawn 1 rank on
        {"KPPvK", "KQPvK", 4, 0},      // no pawn on its seventh rank
        {"KQPvKP", "KQQvKP", 5, 8},    // white queens, black pawn on its start rank
        {"KPPvKP", "KQPvKP", 6, 128},  // the other two 1 rank on together: 2 x 8 x 8
        {"KPvK", "KQvK", 5, -1},       // a pawnless source: all
        {"KPvK", "KQvK", 4, 0},        // or nothing
        {"KQvKR", "KQvK", 0, -1},
    };
    for (const Case& c : cases) {
        const TableLayout source = makeLayout(material(c.source));
        std::uint64_t first = 1, end = 0;
        sourceWindow(material(c.table), c.advance, source, first, end);
        ASSERT_LE(first, end) << c.table << " " << c.source << " " << c.advance;
        EXPECT_EQ(first % source.pieceSlots, 0u);
        const std::uint64_t sets = (end - first) / source.pieceSlots;
        if (c.pawnSets < 0)
            EXPECT_EQ(end - first, source.size) << c.table << " " << c.source;
        else
            EXPECT_EQ(sets, static_cast<std::uint64_t>(c.pawnSets))
                << c.table << " " << c.source << " " << c.advance;
    }
}

// A table of m whose entries differ from their neighbours' (a window read
// at the wrong place shows), none invalid: a stand-in for a solved source.
TableData patternedTable(const TableMaterial& m) {
    TableData t;
    t.layout = makeLayout(m);
    t.name = materialName(m);
    t.dtm.resize(2 * t.layout.size);
    t.dtz.resize(t.dtm.size());
    for (std::uint64_t e = 0; e < t.dtm.size(); ++e) {
        // One short period (quick to compress), prime to the blocks' and
        // pawn sets' sizes; wins and losses within the rule and beyond it.
        const int v = static_cast<int>(e % 23) - 11;
        t.dtm[e] = static_cast<std::int16_t>(v);
        t.dtz[e] = static_cast<std::int16_t>(13 * v);
    }
    return t;
}

// Sources held for each part only in the windows its exits reach, read
// block by block from their files, make the same table as whole sources in
// memory: KPvKP, whose pawns promote on both sides into one-pawn tables and
// take each other (en passant too). A window short of a pawn set that a
// part reaches, or a source file changed since it was checked, makes no table.
TEST_F(Tables, SourceWindowsMakeTheSameTableAsWholeSources) {
    const std::string dir = testing::TempDir() + "tarn-tables-windows";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const TableMaterial m = material("KPvKP");
    TableMaterial sources[64];
    const int n = tableSources(m, sources, 64);
    TableSet whole;
    std::string error;
    for (int k = 0; k < n; ++k) {
        TableData t = patternedTable(sources[k]);
        ASSERT_TRUE(writeTableFile(tableFilePath(dir, t.name), t, error, 2)) << error;
        packTableForExits(t);
        whole.tables.push_back(std::move(t));
    }
    TableGenStats a, b;
    const TableData fromWhole = generateTable(m, whole, 2, a);
    ASSERT_FALSE(fromWhole.dtm.empty());

    TableSourceFiles files{dir, {}};
    ASSERT_EQ(checkTableSources(files, m), "");
    TableSet windows;
    std::uint64_t mostHeld = 0;
    const TableData fromWindows = generateTable(m, windows, 2, b, [&](int advance) {
        error = loadPartSources(files, m, advance, windows, 2);
        std::uint64_t held = 0;
        for (const TableData& t : windows.tables) held += t.dtm.size();
        mostHeld = std::max(mostHeld, held);
        return error.empty();
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(fromWhole.dtm, fromWindows.dtm);
    EXPECT_EQ(fromWhole.dtz, fromWindows.dtz);
    // Verified part by part with each part's windows, as verify walks it:
    // every entry agrees, and one wrong entry near the end is found.
    TableData check = fromWindows;
    auto verifyByParts = [&] {
        return verifyTable(check, windows, 2, [&](int advance) {
            error = loadPartSources(files, m, advance, windows, 2);
            EXPECT_EQ(error, "");
            return error.empty();
        });
    };
    EXPECT_EQ(verifyByParts(), 0u);
    for (std::uint64_t e = check.dtm.size(); e-- > check.layout.size;)
        if (check.dtm[e] > 1) {
            check.dtm[e] = static_cast<std::int16_t>(check.dtm[e] + 2);
            break;
        }
    EXPECT_EQ(verifyByParts(), 1u);
    std::uint64_t wholeHeld = 0;
    for (const TableData& t : whole.tables) wholeHeld += t.dtm.size();
    EXPECT_LT(mostHeld * 3, wholeHeld);

    // The queen's window one pawn set short (the first one it reaches).
    std::uint32_t queenCrc = 0;
    for (const auto& c : files.checked)
        if (c.first == "KQvKP") queenCrc = c.second;
    const TableData shortOne = generateTable(m, windows, 2, b, [&](int advance) {
        error = loadPartSources(files, m, advance, windows);
        for (TableData& t : windows.tables)
            if (t.name == "KQvKP") {
                const std::uint64_t from = t.first + t.layout.pieceSlots,
                                    to = t.first + t.dtm.size() / 2;
                EXPECT_TRUE(
                    readTableWindow(tableFilePath(dir, t.name), from, to, queenCrc, t, error))
                    << error;
            }
        return error.empty();
    });
    EXPECT_TRUE(shortOne.dtm.empty());

    // A source written again with other entries after the check.
    TableData other = patternedTable(material("KRvKP"));
    other.dtm[0] = static_cast<std::int16_t>(other.dtm[0] + 1);
    ASSERT_TRUE(writeTableFile(tableFilePath(dir, "KRvKP"), other, error)) << error;
    windows = TableSet{};
    const TableData changed = generateTable(m, windows, 2, b, [&](int advance) {
        error = loadPartSources(files, m, advance, windows);
        return error.empty();
    });
    EXPECT_TRUE(changed.dtm.empty());
    EXPECT_NE(error.find("KRvKP: "), std::string::npos) << error;
    EXPECT_NE(error.find("checksum changed"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A written table reads back whole; a damaged one is refused with its fault.
TEST_F(Tables, FilesReadBackAndBrokenOnesAreRefused) {
    const std::string dir = testing::TempDir() + "tarn-tables-files";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/KNvK.tarntb";
    std::string error;
    const TableData& t = *findTable(*set, material("KNvK"));
    ASSERT_TRUE(writeTableFile(path, t, error)) << error;
    TableData back;
    ASSERT_TRUE(readTableFile(path, back, error)) << error;
    EXPECT_EQ(back.name, "KNvK");
    EXPECT_EQ(back.dtm, t.dtm);
    EXPECT_EQ(back.dtz, t.dtz);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const std::vector<char> good = readBytes(path);
    struct Damage {
        const char* what;
        std::size_t at;  // byte to change; SIZE_MAX: cut the file
        std::size_t keep;
        const char* message;
    };
    const Damage damages[] = {
        {"magic", 0, 0, "not a Tarn table"},
        {"version", 8, 0, "header checksum"},
        {"balance", 17, 0, "header checksum"},
        {"offsets", 70, 0, "block offsets checksum"},
        {"contents", good.size() - 5, 0, "corrupt block|checksum"},
        {"cut in the header", SIZE_MAX, 30, "too short"},
        {"cut in the offsets", SIZE_MAX, 66, "truncated block offsets"},
        {"cut in the blocks", SIZE_MAX, good.size() - 100, "truncated"},
        {"empty", SIZE_MAX, 0, "too short"},
    };
    const std::string broken = dir + "/broken.tarntb";
    for (const Damage& d : damages) {
        std::vector<char> bytes = good;
        if (d.at == SIZE_MAX)
            bytes.resize(d.keep);
        else
            bytes[d.at] = static_cast<char>(bytes[d.at] ^ 0x5A);
        writeBytes(broken, bytes);
        TableData r;
        EXPECT_FALSE(readTableFile(broken, r, error)) << d.what;
        EXPECT_TRUE(r.dtm.empty()) << d.what;
        EXPECT_TRUE(std::regex_search(error, std::regex(d.message))) << d.what << ": " << error;
    }
    EXPECT_FALSE(readTableFile(dir + "/none.tarntb", back, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// A folder of tables probed from game positions: the same entries as the
// tables in memory, from either colouring and any mirror image; broken
// files named and left out; what no table holds refused.
TEST_F(Tables, ProbeOfAFolder) {
    const std::string dir = testing::TempDir() + "tarn-tables-probe";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error, report;
    for (const TableData& t : set->tables)
        ASSERT_TRUE(writeTableFile(dir + "/" + t.name + ".tarntb", t, error));
    std::vector<char> cut = readBytes(dir + "/KNvK.tarntb");
    cut.resize(cut.size() / 2);
    writeBytes(dir + "/KNvK.tarntb", cut);
    writeBytes(dir + "/notes.txt", {'h', 'i'});
    TableFolder folder;
    ASSERT_TRUE(openTableFolder(dir, folder, report));
    EXPECT_EQ(report, "4 tables in " + dir + "\n" +
                          (std::filesystem::path(dir) / "KNvK.tarntb").string() +
                          ": size does not match its blocks (truncated?)");
    auto cache = makeProbeCache();
    Random r;
    int probed = 0;
    for (const char* name : {"KQvK", "KRvK", "KBvK", "KPvK"}) {
        const TableData& t = *findTable(*set, material(name));
        for (int n = 0; n < 300; ++n) {
            TablePos p = randomPosition(t.layout.material, r);
            if (n % 2) p = tableFlipColours(p);  // the weaker side white
            if (n % 3 == 0 && t.layout.pawns == false) {
                for (int s = 0; s < p.men; ++s) p.sq[s] = transformSquare(n % 8, p.sq[s]);
            }
            std::int16_t dtm, dtz;
            ASSERT_TRUE(lookupPosition(*set, p, dtm, dtz));
            const std::string fen = tablePosFen(p);
            ASSERT_TRUE(readFen(fen.c_str()));
            ProbeResult got;
            ASSERT_TRUE(probePosition(folder, *cache, mainBoard.pos, got)) << fen;
            EXPECT_EQ(got.dtm, dtm) << fen;
            EXPECT_EQ(got.dtz, dtz) << fen;
            EXPECT_EQ(got.value, tableValue(dtm, dtz)) << fen;
            ++probed;
        }
    }
    EXPECT_EQ(probed, 1200);
    ProbeResult none;
    for (const char* fen : {"8/8/8/8/5N2/8/7k/K7 w - - 0 1",    // the broken table
                            "8/8/8/8/8/2k5/8/K5RQ w - - 0 1",   // no such table opened
                            "r3k3/8/8/8/8/8/8/4K3 w q - 0 1",   // castling rights
                            "7k/8/6K1/8/8/8/8/1R6 w - - 0 1"})  // no position
    {
        ASSERT_TRUE(readFen(fen)) << fen;
        EXPECT_FALSE(probePosition(folder, *cache, mainBoard.pos, none)) << fen;
    }
    ASSERT_TRUE(readFen("8/8/8/8/8/2k5/8/K7 w - - 0 1"));
    ASSERT_TRUE(probePosition(folder, *cache, mainBoard.pos, none));  // bare royal knights
    EXPECT_EQ(none.value, tvDraw);

    EXPECT_FALSE(openTableFolder(dir + "/none", folder, report));
    EXPECT_EQ(report, "cannot read the folder " + dir + "/none");
    std::filesystem::create_directories(dir + "/empty");
    EXPECT_FALSE(openTableFolder(dir + "/empty", folder, report));
    EXPECT_EQ(report, "0 tables in " + dir + "/empty");
    std::filesystem::remove_all(dir);
}

// Offsets of a written table rewritten (their checksum and the header's
// made anew), so that only the offsets' own check can refuse them.
void rewriteOffsets(std::vector<char>& bytes, std::uint32_t b, std::uint64_t value) {
    auto* u = reinterpret_cast<unsigned char*>(bytes.data());
    const std::uint32_t blocks = u[44] | (u[45] << 8) | (u[46] << 16) | (u[47] << 24);
    for (int i = 0; i < 8; ++i) u[64 + 8 * b + i] = static_cast<unsigned char>(value >> (8 * i));
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(52, tableCrc32(0, u + 64, 8 * (static_cast<std::size_t>(blocks) + 1)));
    put(56, tableCrc32(0, u, 56));
}

// Opened for probing (mapped): the same entries as the file read whole, for
// every entry of a table; a file whose framing is broken refused at opening,
// every offset checked against the file's end; a corrupt block found by its
// first probe, the file then broken and told once.
TEST_F(Tables, MappedFilesProbeAsReadAndAreCheckedBlockByBlock) {
    const std::string dir = testing::TempDir() + "tarn-tables-mapped";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error, report;
    const std::string path = dir + "/KPvK.tarntb";
    ASSERT_TRUE(writeTableFile(path, *findTable(*set, material("KPvK")), error)) << error;
    TableData whole;
    ASSERT_TRUE(readTableFile(path, whole, error)) << error;
    TableFolder folder;
    ASSERT_TRUE(openTableFolder(dir, folder, report)) << report;
#ifdef __linux__
    EXPECT_TRUE(folder.files[0]->image.file.mapped());
#endif
    auto cache = makeProbeCache();
    std::uint64_t answered = 0;
    for (int stm = 0; stm < 2; ++stm)
        for (std::uint64_t i = 0; i < whole.layout.size; ++i) {
            TablePos p = positionTemplate(whole.layout.material);
            p.stm = stm;
            if (!decodeIndex(whole.layout, i, p)) continue;
            const std::uint64_t e = stm * whole.layout.size + i;
            ProbeResult got;
            const bool ok = probeTablePos(folder, *cache, p, got);
            ASSERT_EQ(ok, whole.dtm[e] != tableInvalid) << tablePosFen(p);
            if (!ok) continue;
            ASSERT_EQ(got.dtm, whole.dtm[e]) << tablePosFen(p);
            ASSERT_EQ(got.dtz, whole.dtz[e]) << tablePosFen(p);
            ++answered;
        }
    EXPECT_GT(answered, whole.layout.size);
    std::string line;
    EXPECT_FALSE(takeBrokenTable(folder, line));

    // Refused at opening: cut short, an offset past the file's end (with
    // sound checksums), offsets out of order. (Closed first: Windows does
    // not let a mapped file be written.)
    folder = TableFolder{};
    const std::vector<char> good = readBytes(path);
    const auto* u = reinterpret_cast<const unsigned char*>(good.data());
    const std::uint32_t blocks = u[44] | (u[45] << 8) | (u[46] << 16) | (u[47] << 24);
    ASSERT_GE(blocks, 3u);
    const std::uint64_t past = good.size() + 4096;
    struct Framing {
        const char* what;
        std::size_t keep;  // bytes kept (all: SIZE_MAX)
        std::uint32_t block;
        std::uint64_t offset;  // block's offset rewritten to this (0: not)
        const char* message;
    };
    const Framing framings[] = {
        {"cut in the blocks", good.size() - 1, 0, 0, "truncated"},
        {"cut in the offsets", 64 + 8, 0, 0, "truncated block offsets"},
        {"a middle offset past the end", SIZE_MAX, 1, past, "size does not match|out of order"},
        {"the last offset past the end", SIZE_MAX, blocks, past, "size does not match"},
        {"offsets out of order", SIZE_MAX, 2, 1, "out of order"},
    };
    const std::string broken = dir + "/KPvK.tarntb";
    for (const Framing& f : framings) {
        std::vector<char> bytes = good;
        if (f.keep != SIZE_MAX) bytes.resize(f.keep);
        if (f.offset) rewriteOffsets(bytes, f.block, f.offset);
        writeBytes(broken, bytes);
        TableFileImage img;
        EXPECT_FALSE(openTableImage(broken, img, error)) << f.what;
        EXPECT_TRUE(std::regex_search(error, std::regex(f.message))) << f.what << ": " << error;
        EXPECT_EQ(img.stored, nullptr) << f.what;
    }

    // A byte changed inside block 1: opened, block 0 answers, the probe of
    // block 1 answers nothing and breaks the file, told once. (An
    // uncompressed block, without zlib, has no checksum to fail.)
    if (!tableCompressionAvailable()) {
        std::filesystem::remove_all(dir);
        return;
    }
    std::vector<char> bytes = good;
    const std::size_t dataStart = 64 + 8 * (static_cast<std::size_t>(blocks) + 1);
    const std::uint64_t start1 = u[72] | (static_cast<std::uint64_t>(u[73]) << 8) |
                                 (static_cast<std::uint64_t>(u[74]) << 16);
    bytes[dataStart + start1 + 5] = static_cast<char>(bytes[dataStart + start1 + 5] ^ 0x5A);
    writeBytes(broken, bytes);
    ASSERT_TRUE(openTableFolder(dir, folder, report)) << report;
    const TableFileImage& img = folder.files[0]->image;
    auto probeEntry = [&](std::uint64_t e, ProbeResult& got) {
        for (; e < 2 * img.layout.size; ++e) {
            TablePos p = positionTemplate(img.layout.material);
            p.stm = static_cast<int>(e / img.layout.size);
            if (decodeIndex(img.layout, e % img.layout.size, p) && whole.dtm[e] != tableInvalid)
                return probeTablePos(folder, *cache, p, got);
        }
        return false;
    };
    cache = makeProbeCache();
    ProbeResult got;
    EXPECT_TRUE(probeEntry(0, got));
    EXPECT_FALSE(probeEntry(img.perBlock, got));
    EXPECT_FALSE(probeEntry(0, got));  // the file is left out, though block 0 is cached
    ASSERT_TRUE(takeBrokenTable(folder, line));
    EXPECT_EQ(line, (std::filesystem::path(dir) / "KPvK.tarntb").string() + ": block 1 is corrupt");
    EXPECT_FALSE(takeBrokenTable(folder, line));
    folder = TableFolder{};
    std::filesystem::remove_all(dir);
}

#ifdef __linux__
// The process's mappings of files in dir, as /proc lists them.
int mappingsOf(const std::string& dir) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        n += line.find(dir + "/") != std::string::npos;
    return n;
}

// A folder opened again and again (the option changed many times) holds the
// mappings of its last opening only, and none once closed.
TEST_F(Tables, ReopeningAFolderReleasesItsMappings) {
    const std::string dir = testing::TempDir() + "tarn-tables-reopen";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error, report;
    for (const TableData& t : set->tables)
        ASSERT_TRUE(writeTableFile(dir + "/" + t.name + ".tarntb", t, error)) << error;
    TableFolder folder;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(openTableFolder(dir, folder, report)) << report;
    EXPECT_EQ(mappingsOf(dir), static_cast<int>(set->tables.size()));
    folder = TableFolder{};
    EXPECT_EQ(mappingsOf(dir), 0);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
