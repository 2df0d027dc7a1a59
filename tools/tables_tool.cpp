// tables_tool.cpp: "tarn-tool tables", the endgame tables:
//   tarn-tool tables gen --out DIR [--threads N] [--men 3|4|5] [--pawnless] [--only NAME,...]
//                        [--max-memory GB]
//       makes every table of 3 to N men (--pawnless: those without pawns)
//       missing from DIR (a table
//       already there and sound is kept), printing progress; with --only,
//       just the tables named (their smaller ones must be in DIR); a table
//       that would need more than GB gigabytes (8 by default) is skipped,
//       and so is one whose smaller tables are missing (exit 1 then);
//   tarn-tool tables verify DIR [--threads N] [--only NAME,...]
//       re-derives every entry of every table in DIR (or those named) from
//       its successors, one ply deep, one table in memory at a time with
//       the tables its moves lead to; exits 1 on any disagreement or
//       unreadable table;
//   tarn-tool tables stats DIR [--only NAME,...]
//       per table: positions, the share won for each side to move, the
//       longest mate;
//   tarn-tool tables sample DIR COUNT [SEED]
//       COUNT random legal positions of the tables in DIR, spread evenly
//       over the tables (read from the mapped files, a block a position), one a line: FEN;win N
//       (the side to move mates in N moves), FEN;loss N (it is mated in N) or FEN;draw;
//   tarn-tool tables bench DIR [COUNT]
//       the probe's cost: COUNT random positions of the tables (1,000,000 by
//       default) probed in a random order (blocks mostly not in the cache),
//       then 1,000 of them probed 1,000 times each (in the cache), in ns;
//   tarn-tool tables probe DIR "FEN"
//       the value of a position under the fifty-move rule, its mate and
//       conversion distances, and each legal move's value (after a double
//       step, the stored one: en passant left out).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "tables/convert.h"
#include "tables/file.h"
#include "tables/generate.h"
#include "tables/moves.h"
#include "tables/probe.h"
#include "tool.h"

namespace {

struct TablesArgs {
    std::string dir;
    int threads = 0;
    int men = 4;
    bool pawns = true;
    double maxMemoryGb = 8;         // gen: tables that would need more are skipped
    std::vector<std::string> only;  // the tables named by --only, empty for all
};

int defaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

bool parseArgs(int argc, char** argv, bool wantOut, TablesArgs& a) {
    a.threads = defaultThreads();
    for (int i = 2; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && more && wantOut) {
            a.dir = argv[++i];
        } else if (std::strcmp(argv[i], "--threads") == 0 && more) {
            char* end;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || n < 1 || n > 1024) return false;
            a.threads = static_cast<int>(n);
        } else if (std::strcmp(argv[i], "--men") == 0 && more && wantOut) {
            const std::string m = argv[++i];
            if (m != "3" && m != "4" && m != "5") return false;
            a.men = m[0] - '0';
        } else if (std::strcmp(argv[i], "--max-memory") == 0 && more && wantOut) {
            char* end;
            const double gb = std::strtod(argv[++i], &end);
            if (*end != 0 || !(gb > 0)) return false;
            a.maxMemoryGb = gb;
        } else if (std::strcmp(argv[i], "--pawnless") == 0 && wantOut) {
            a.pawns = false;
        } else if (std::strcmp(argv[i], "--only") == 0 && more) {
            const char* list = argv[++i];
            for (const char* at = list;; ++at)
                if (*at == ',' || *at == 0) {
                    a.only.emplace_back(list, at);
                    if (*at == 0) break;
                    list = at + 1;
                }
        } else if (!wantOut && a.dir.empty() && argv[i][0] != '-') {
            a.dir = argv[i];
        } else {
            return false;
        }
    }
    return !a.dir.empty();
}

std::string pathOf(const std::string& dir, const std::string& name) {
    return tableFilePath(dir, name);
}

// The process's resident memory in kB (VmRSS of /proc/self/status), -1
// where the system does not say.
long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int usage() {
    std::fprintf(stderr,
                 "usage: tarn-tool tables gen --out DIR [--threads N] [--men 3|4|5] [--pawnless] "
                 "[--only NAME,...] [--max-memory GB]\n"
                 "       tarn-tool tables verify DIR [--threads N] [--only NAME,...]\n"
                 "       tarn-tool tables stats DIR [--only NAME,...]\n"
                 "       tarn-tool tables sample DIR COUNT [SEED]\n"
                 "       tarn-tool tables bench DIR [COUNT]\n"
                 "       tarn-tool tables probe DIR \"FEN\"\n");
    return 2;
}

// The bytes that making m takes at most: its table (dtm and dtz), and for
// the part that needs the most, the solver's words for it (11 bytes a
// position, and the lists of settled positions, counted at 2) and the
// windows of the sources that its exits reach, packed for exits.
double generationBytes(const TableMaterial& m) {
    const TableLayout l = makeLayout(m);
    TableMaterial sources[64];
    const int n = tableSources(m, sources, 64);
    std::vector<TableLayout> layouts;
    for (int j = 0; j < n; ++j) layouts.push_back(makeLayout(sources[j]));
    double most = 0;
    for (std::size_t k = 0; k + 1 < l.stepStart.size(); ++k) {
        double bytes = 2.0 * (l.stepStart[k + 1] - l.stepStart[k]) * l.pieceSlots * 13;
        for (const TableLayout& source : layouts) {
            std::uint64_t first, end;
            sourceWindow(m, l.stepAdvance[k], source, first, end);
            bytes += 2.0 * (end - first) * 2;
        }
        most = std::max(most, bytes);
    }
    return 2.0 * l.size * 4 + most;
}

int tablesGen(const TablesArgs& a) {
    std::error_code ignored;
    std::filesystem::create_directories(a.dir, ignored);
    struct stat st;
    if (stat(a.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "tables: cannot make %s\n", a.dir.c_str());
        return 2;
    }
    TableMaterial list[256];
    int count = 0;
    tableMaterials(a.men, a.pawns, list, count, 256);
    auto wanted = [&](const TableMaterial& m) {
        if (a.only.empty()) return true;
        const std::string name = materialName(m);
        for (const std::string& o : a.only)
            if (o == name) return true;
        return false;
    };
    std::uint64_t todo = 0;
    for (int i = 0; i < count; ++i)
        if (wanted(list[i])) todo += 2 * makeLayout(list[i]).size;
    // In memory: of the tables the one being made can move into, the
    // windows that the part being solved reaches, read from the folder
    // before each part (each file checked whole before the table is made).
    TableSourceFiles files{a.dir, {}};
    TableSet set;
    std::uint64_t doneSlots = 0, madeSlots = 0, positions = 0;
    int skipped = 0;
    const auto start = std::chrono::steady_clock::now();
    double genSeconds = 0;
    for (int i = 0; i < count; ++i) {
        if (!wanted(list[i])) continue;
        const std::string name = materialName(list[i]);
        const std::string path = pathOf(a.dir, name);
        TableData t;
        std::string error;
        const std::uint64_t slots = 2 * makeLayout(list[i]).size;
        struct stat fs;
        TableFileImage image;
        if (stat(path.c_str(), &fs) == 0 && readTableImage(path, image, error)) {
            doneSlots += slots;
            std::printf("[%d/%d] %s: kept (already made)\n", i + 1, count, name.c_str());
            continue;
        }
        image = TableFileImage{};
        const double gb = generationBytes(list[i]) / 1e9;
        if (gb > a.maxMemoryGb) {
            ++skipped;
            std::printf("[%d/%d] %s: skipped, needs about %.1f GB (--max-memory %.1f)\n", i + 1,
                        count, name.c_str(), gb, a.maxMemoryGb);
            std::fflush(stdout);
            continue;
        }
        set = TableSet{};  // the last table's windows freed
        const std::string lacking = checkTableSources(files, list[i]);
        if (!lacking.empty()) {
            ++skipped;
            std::printf("[%d/%d] %s: skipped, needs %s\n", i + 1, count, name.c_str(),
                        lacking.c_str());
            std::fflush(stdout);
            continue;
        }
        const auto tableStart = std::chrono::steady_clock::now();
        TableGenStats stats;
        std::string unread;
        double readSeconds = 0;  // of secs, reading the sources' windows
        t = generateTable(list[i], set, a.threads, stats, [&](int advance) {
            const auto readStart = std::chrono::steady_clock::now();
            unread = loadPartSources(files, list[i], advance, set, a.threads);
            readSeconds += secondsSince(readStart);
            return unread.empty();
        });
        if (t.dtm.empty()) {
            std::fprintf(stderr, "tables: %s lacks a smaller table%s%s\n", name.c_str(),
                         unread.empty() ? "" : ": ", unread.c_str());
            return 1;
        }
        if (!writeTableFile(path, t, error, a.threads)) {
            std::fprintf(stderr, "tables: %s\n", error.c_str());
            return 1;
        }
        const double secs = secondsSince(tableStart);
        genSeconds += secs;
        doneSlots += slots;
        madeSlots += slots;
        positions += stats.positions;
        const double rate = madeSlots / (genSeconds > 0 ? genSeconds : 1e-9);
        const double left = (todo - doneSlots) / (rate > 0 ? rate : 1);
        const long long bytes =
            stat(path.c_str(), &fs) == 0 ? static_cast<long long>(fs.st_size) : -1;
        std::printf("[%d/%d] %s: %" PRIu64
                    " positions, %d plies, %.2f s (%.2f s reading sources), %.0f positions/s, "
                    "%lld bytes; about %.0f s left\n",
                    i + 1, count, name.c_str(), stats.positions, stats.levels, secs, readSeconds,
                    stats.positions / (secs > 0 ? secs : 1e-9), bytes, left);
        std::fflush(stdout);
    }
    int all = 0;
    for (int i = 0; i < count; ++i) all += wanted(list[i]);
    std::printf("tables: %d of %d in %s, %" PRIu64 " positions made in %.1f s on %d threads\n",
                all - skipped, all, a.dir.c_str(), positions, secondsSince(start), a.threads);
    return skipped == 0 ? 0 : 1;
}

// Calls f(table) for each sound table of dir, one at a time, in the order
// gen makes them; names the broken ones and counts them in the result.
// only: the names to read, empty for all.
template <class F>
int forEachTable(const std::string& dir, const std::vector<std::string>& only, int& present,
                 const F& f) {
    TableMaterial list[256];
    int count = 0, broken = 0;
    tableMaterials(5, true, list, count, 256);
    present = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = materialName(list[i]);
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        const std::string path = pathOf(dir, name);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        ++present;
        TableData t;
        std::string error;
        if (!readTableFile(path, t, error)) {
            std::printf("%s\n", error.c_str());
            ++broken;
            continue;
        }
        f(t);
    }
    return broken;
}

int tablesVerify(const TablesArgs& a) {
    int present = 0, bad = 0, verified = 0;
    // As gen holds them: each source checked whole once, then of each only
    // the window that the part being verified reaches.
    TableSourceFiles files{a.dir, {}};
    TableSet sources;
    bad += forEachTable(a.dir, a.only, present, [&](const TableData& t) {
        ++verified;
        const auto start = std::chrono::steady_clock::now();
        std::string lacking = checkTableSources(files, t.layout.material);
        const std::uint64_t wrong =
            !lacking.empty() ? ~0ull : verifyTable(t, sources, a.threads, [&](int advance) {
                lacking = loadPartSources(files, t.layout.material, advance, sources, a.threads);
                return lacking.empty();
            });
        if (wrong == ~0ull) {
            std::printf("%s: a smaller table is missing%s%s\n", t.name.c_str(),
                        lacking.empty() ? "" : ": ", lacking.c_str());
            ++bad;
        } else {
            std::printf("%s: %" PRIu64 " entries, %" PRIu64 " disagree, %.2f s\n", t.name.c_str(),
                        static_cast<std::uint64_t>(t.dtm.size()), wrong, secondsSince(start));
            bad += wrong != 0;
        }
        std::fflush(stdout);
    });
    if (present == 0) {
        std::printf("verify: no tables in %s\n", a.dir.c_str());
        return 1;
    }
    std::printf("verify: %d tables, %d bad\n", verified, bad);
    return bad ? 1 : 0;
}

int tablesStats(const TablesArgs& a) {
    int present = 0;
    std::printf(
        "| ending | positions | won, white to move | won, black to move | longest mate | from |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | --- |\n");
    const int bad = forEachTable(a.dir, a.only, present, [&](const TableData& t) {
        const TableSummary s = summarizeTable(t);
        auto share = [&](int stm) {
            return s.legal[stm] ? 100.0 * static_cast<double>(s.won[stm]) / s.legal[stm] : 0.0;
        };
        TablePos p = positionTemplate(t.layout.material);
        p.stm = static_cast<int>(s.longestEntry / t.layout.size);
        decodeIndex(t.layout, s.longestEntry % t.layout.size, p);
        std::printf("| %s | %" PRIu64 " | %.2f %% (%" PRIu64 " spoilt) | %.2f %% (%" PRIu64
                    " spoilt) | %d moves | %s |\n",
                    t.name.c_str(), s.legal[0] + s.legal[1], share(tableWhite),
                    s.cursed[tableWhite], share(tableBlack), s.cursed[tableBlack],
                    (s.longestMate + 1) / 2, s.longestMate ? tablePosFen(p).c_str() : "-");
        std::fflush(stdout);
    });
    return bad ? 1 : 0;
}

const char* valueName(TableValue v) {
    switch (v) {
        case tvWin:
            return "win";
        case tvCursedWin:
            return "win spoilt by the fifty-move rule";
        case tvDraw:
            return "draw";
        case tvBlessedLoss:
            return "loss saved by the fifty-move rule";
        case tvLoss:
            return "loss";
    }
    return "?";
}

// "win, mate in 3 moves (5 plies), 5 plies to the next capture or mate".
std::string describe(std::int16_t dtm, std::int16_t dtz) {
    char text[160];
    const TableValue v = tableValue(dtm, dtz);
    if (dtm == 0) {
        std::snprintf(text, sizeof text, "%s", valueName(v));
    } else if (dtm > 0) {
        std::snprintf(text, sizeof text, "%s, mates in %d moves (%d plies), %d plies to conversion",
                      valueName(v), (dtm + 1) / 2, dtm, dtz > 0 ? dtz : -1);
    } else {
        std::snprintf(text, sizeof text, "%s, mated in %d moves (%d plies), %d plies to conversion",
                      valueName(v), (-dtm - 1) / 2, -dtm - 1, dtz < 0 ? -dtz - 1 : -1);
    }
    return text;
}

const char* squareName(int s) {
    static char names[64][3];
    names[s][0] = static_cast<char>('a' + (s & 7));
    names[s][1] = static_cast<char>('1' + (s >> 3));
    return names[s];
}

int tablesProbe(const std::string& dir, const char* fen) {
    TablePos p;
    if (!readFen(fen) || !tablePosFromPosition(mainBoard.pos, p) || !tablePositionLegal(p)) {
        std::fprintf(
            stderr,
            "probe: '%s' is no legal table position (at most %d men, no pawns, no castling)\n", fen,
            tableMaxMen);
        return 2;
    }
    // The position's table and those its moves lead to.
    TableSet set;
    TableMaterial balance = materialOf(p);
    if (!materialIsCanonical(balance)) balance = flipMaterial(balance);
    TableMaterial sources[64];
    const int n = tableSources(balance, sources, 63);
    sources[n] = balance;
    for (int k = 0; k <= n; ++k) {
        TableData t;
        std::string error;
        if (readTableFile(pathOf(dir, materialName(sources[k])), t, error))
            set.tables.push_back(std::move(t));
    }
    std::int16_t dtm, dtz;
    if (!lookupPosition(set, p, dtm, dtz)) {
        std::printf("probe: no table for %s in %s\n", materialName(materialOf(p)).c_str(),
                    dir.c_str());
        return 1;
    }
    std::printf("%s: %s\n", materialName(materialOf(p)).c_str(), describe(dtm, dtz).c_str());
    TableMove moves[tableMaxMoves];
    const int count = tableMoves(p, moves);
    for (int i = 0; i < count; ++i) {
        TablePos q = tableAfter(p, moves[i]);
        if (tableAttacked(q, q.sq[p.stm], q.stm)) continue;
        if (moves[i].captured >= 0) q = tableWithout(q, moves[i].captured);
        std::int16_t m, z;
        if (!lookupPosition(set, q, m, z)) continue;
        const char promotion[2] = {moves[i].promotion >= 0 ? "qrbn"[moves[i].promotion] : '\0',
                                   '\0'};
        std::printf("  %s%s%s: opponent %s\n", squareName(p.sq[moves[i].from]),
                    squareName(moves[i].to), promotion, describe(m, z).c_str());
    }
    return 0;
}

int tablesSample(const std::string& dir, int count, unsigned long long seed) {
    // The folder mapped, so that only the blocks of the positions drawn are
    // read. The tables in their order: sample n from the (n mod tables)-th,
    // each drawn among its table's entries until one holds a position.
    TableFolder folder;
    std::string report;
    if (!openTableFolder(dir, folder, report)) {
        std::fprintf(stderr, "sample: %s\n", report.c_str());
        return 1;
    }
    if (report.find("refused") != std::string::npos)
        std::fprintf(stderr, "sample: %s\n", report.c_str());
    TableMaterial list[256];
    int all = 0, present = 0;
    tableMaterials(5, true, list, all, 256);
    struct stat st;
    for (int i = 0; i < all; ++i)
        present += stat(pathOf(dir, materialName(list[i])).c_str(), &st) == 0;
    auto cache = makeProbeCache();
    ToolRandom random{seed ? seed : 1};
    int index = 0, failed = 0;
    for (int i = 0; i < all; ++i) {
        const ProbeFile* f = findTableFile(folder, list[i]);
        if (!f) continue;
        const TableLayout& layout = f->image.layout;
        for (int n = index++; n < count; n += present)
            for (;;) {
                const std::uint64_t e =
                    ((static_cast<std::uint64_t>(random.next()) << 32) | random.next()) %
                    (2 * layout.size);
                std::int16_t v = 0, dtz = 0;
                if (!readTableEntry(*cache, *f, e, v, dtz)) {
                    ++failed;
                    break;
                }
                if (v == tableInvalid) continue;
                TablePos p = positionTemplate(layout.material);
                p.stm = static_cast<int>(e / layout.size);
                decodeIndex(layout, e % layout.size, p);
                if (v > 0)
                    std::printf("%s;win %d\n", tablePosFen(p).c_str(), (v + 1) / 2);
                else if (v < 0)
                    std::printf("%s;loss %d\n", tablePosFen(p).c_str(), (-v - 1) / 2);
                else
                    std::printf("%s;draw\n", tablePosFen(p).c_str());
                break;
            }
    }
    std::string broken;
    while (takeBrokenTable(folder, broken)) std::fprintf(stderr, "sample: %s\n", broken.c_str());
    return failed ? 1 : 0;
}

int tablesBench(const std::string& dir, int count) {
    TableFolder folder;
    std::string report;
    const auto opening = std::chrono::steady_clock::now();
    if (!openTableFolder(dir, folder, report)) {
        std::fprintf(stderr, "bench: %s\n", report.c_str());
        return 1;
    }
    const double openSeconds = secondsSince(opening);
    std::printf("%s, opened and checked in %.2f s", report.c_str(), openSeconds);
    if (const long kb = residentKb(); kb >= 0) std::printf(", resident %.1f MB", kb / 1024.0);
    std::printf("\n");
    // Positions of every table, legal ones, in a random order.
    std::vector<TablePos> positions;
    positions.reserve(count);
    ToolRandom random{12345};
    while (static_cast<int>(positions.size()) < count) {
        const TableFileImage& img = folder.files[random.next() % folder.files.size()]->image;
        const std::uint64_t i =
            ((static_cast<std::uint64_t>(random.next()) << 32) | random.next()) % img.layout.size;
        TablePos p = positionTemplate(img.layout.material);
        p.stm = static_cast<int>(random.next() & 1);
        if (decodeIndex(img.layout, i, p) && tablePositionLegal(p)) positions.push_back(p);
    }
    auto cache = makeProbeCache();
    ProbeResult r;
    std::uint64_t found = 0, sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (const TablePos& p : positions)
        if (probeTablePos(folder, *cache, p, r)) {
            ++found;
            sum += static_cast<std::uint16_t>(r.dtm);
        }
    const double uncached = secondsSince(start);
    // In the cache: each of 1,000 positions probed once, then 1,000 times more.
    double cached = 0;
    const int repeats = 1000, kept = std::min(count, 1000);
    for (int i = 0; i < kept; ++i) {
        probeTablePos(folder, *cache, positions[i], r);
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < repeats; ++k)
            sum += probeTablePos(folder, *cache, positions[i], r)
                       ? static_cast<std::uint16_t>(r.dtz)
                       : 0;
        cached += secondsSince(start);
    }
    std::printf("%d probes, %" PRIu64
                " found: %.0f ns a probe in a random order, %.0f ns a probe "
                "of a block in the cache (checksum %" PRIu64 ")\n",
                count, found, 1e9 * uncached / count,
                1e9 * cached / (static_cast<double>(kept) * repeats), sum);
    return 0;
}

}  // namespace

int toolTables(int argc, char** argv) {
    if (argc < 2) return usage();
    TablesArgs a;
    if (std::strcmp(argv[1], "gen") == 0) {
        if (!parseArgs(argc, argv, true, a)) return usage();
        return tablesGen(a);
    }
    if (std::strcmp(argv[1], "verify") == 0) {
        if (!parseArgs(argc, argv, false, a)) return usage();
        return tablesVerify(a);
    }
    if (std::strcmp(argv[1], "stats") == 0) {
        if (!parseArgs(argc, argv, false, a)) return usage();
        return tablesStats(a);
    }
    if (std::strcmp(argv[1], "probe") == 0 && argc == 4) return tablesProbe(argv[2], argv[3]);
    if (std::strcmp(argv[1], "bench") == 0 && (argc == 3 || argc == 4)) {
        const int count = argc == 4 ? std::atoi(argv[3]) : 1000000;
        if (count < 1) return usage();
        return tablesBench(argv[2], count);
    }
    if (std::strcmp(argv[1], "sample") == 0 && (argc == 4 || argc == 5)) {
        const int count = std::atoi(argv[3]);
        if (count < 1) return usage();
        return tablesSample(argv[2], count, argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1);
    }
    return usage();
}
