// tables/probe.h: probing the endgame tables of a folder from a game
// position, for the search (not yet wired to it or to the options).
//
// Opening a folder reads every table file in it whole into memory, still
// compressed, and checks each before use (every field, offset and
// checksum); a broken file is named in the report and left out, the others
// stay usable. A probe inflates the one block that holds the entry into the
// caller's cache, unless the cache holds it already: it allocates nothing
// and makes no system call, and reads nothing outside the opened files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "tables/file.h"
#include "tables/table.h"

// An opened table file.
struct ProbeFile {
    TableFileImage image;
    std::uint32_t key = 0;  // the balance's men by side and kind
    int men = 0;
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

struct ProbeResult {
    TableValue value;  // under the fifty-move rule, counted from a reset
    std::int16_t dtm;  // as the tables keep it (tables/table.h)
    std::int16_t dtz;
};

// The table entry of p for its side to move: false when no opened table
// has p (too many men, a missing balance, castling rights, an en passant
// square) or its block cannot be read.
bool probePosition(const TableFolder& folder, ProbeCache& cache, const Position& p,
                   ProbeResult& out);
// The same for a table position (its men in any slot order).
bool probeTablePos(const TableFolder& folder, ProbeCache& cache, const TablePos& p,
                   ProbeResult& out);
