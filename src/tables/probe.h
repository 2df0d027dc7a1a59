// tables/probe.h: probing the endgame tables of a folder from a game
// position, for the search.
//
// Opening a folder maps every table file in it read-only (or reads it whole
// where the system maps no file) and checks what needs no block read: every
// header field, the offsets' checksum and every offset within the file; a
// file refused there is named in the report and left out, the others stay
// usable. A probe inflates the one block that holds the entry into the
// caller's cache, unless the cache holds it already, and checks it then (the
// stream's checksum and its length): a block that fails marks its file
// broken, and every later probe of that file answers nothing. A probe
// allocates nothing and makes no system call, and reads nothing outside the
// opened files.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "tables/file.h"
#include "tables/table.h"

// An opened table file. broken and brokenBlock are written by the probe
// that finds a corrupt block (any searcher thread), reported only by
// takeBrokenTable.
struct ProbeFile {
    TableFileImage image;
    std::string path;
    std::uint32_t key = 0;  // the balance's men by side and kind
    int men = 0;
    mutable std::atomic<bool> broken{false};
    mutable std::atomic<std::uint32_t> brokenBlock{0};
    mutable std::atomic<bool> reported{false};
};

// The opened tables. Written only by openTableFolder; read by probes on
// any number of threads at once.
struct TableFolder {
    std::string path;
    std::vector<std::unique_ptr<ProbeFile>> files;
    int largest = 0;  // men of the largest table opened, 0 = none
};

// One thread's decompressed blocks and inflater (about 1 MB). Made once per
// thread, before its searches.
struct ProbeCache;
std::unique_ptr<ProbeCache, void (*)(ProbeCache*)> makeProbeCache();

// Opens the tables in dir: false with report set when the folder cannot be
// read or holds no sound table; else true, report naming how many tables
// opened and each file refused with its fault, one a line.
bool openTableFolder(const std::string& dir, TableFolder& folder, std::string& report);

// A file of folder that a probe found broken and that was not taken before:
// "FILE: block N is corrupt" in line, true; false when there is none left.
// Each broken file is taken once.
bool takeBrokenTable(const TableFolder& folder, std::string& line);

struct ProbeResult {
    TableValue value;  // under the fifty-move rule, counted from a reset
    std::int16_t dtm;  // as the tables keep it (tables/table.h)
    std::int16_t dtz;
};

// The opened file of material m (of any colours), nullptr when there is none.
const ProbeFile* findTableFile(const TableFolder& folder, const TableMaterial& m);
// Entry e (side to move times the index size, plus the index) of f as
// stored, tableInvalid included: false when e is outside the table or its
// block cannot be read (corrupt: the file is then broken).
bool readTableEntry(ProbeCache& cache, const ProbeFile& f, std::uint64_t e, std::int16_t& dtm,
                    std::int16_t& dtz);

// The table entry of p for its side to move: false when no opened table
// has p (too many men, a missing balance, castling rights, an en passant
// square) or its block cannot be read (corrupt: the file is then broken).
bool probePosition(const TableFolder& folder, ProbeCache& cache, const Position& p,
                   ProbeResult& out);
// The same for a table position (its men in any slot order).
bool probeTablePos(const TableFolder& folder, ProbeCache& cache, const TablePos& p,
                   ProbeResult& out);
