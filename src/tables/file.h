// tables/file.h: Tarn's table files ("NAME.tarntb").
//
// A 64-byte header (all numbers little-endian):
//    0  magic "TARNTB\r\n"         8 bytes
//    8  version (1)                u32
//   12  compression: 0 none, 1 zlib u32
//   16  balance name, NUL-padded   16 bytes
//   32  positions per side to move u64
//   40  entries per block          u32
//   44  blocks                     u32
//   48  CRC-32 of the contents     u32 (the entries as stored, uncompressed)
//   52  CRC-32 of the block offsets u32
//   56  CRC-32 of bytes 0..55      u32
//   60  zero                       u32
// then blocks + 1 u64 offsets of the blocks from the end of the offsets,
// then the blocks: each holds entries per block entries (the last fewer),
// an entry being the dtm and dtz int16 of one slot (stm * size + index).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tables/mapping.h"
#include "tables/table.h"

constexpr const char* tableFileSuffix = ".tarntb";
constexpr std::uint32_t tableFileVersion = 1;

// CRC-32 (the zlib polynomial) of n bytes, continued from crc.
std::uint32_t tableCrc32(std::uint32_t crc, const unsigned char* data, std::size_t n);

// Whether this build reads and writes compressed tables.
bool tableCompressionAvailable();

// A table file opened and checked, its blocks still as stored, in the
// file's bytes (mapped where the system can, else read whole).
struct TableFileImage {
    TableLayout layout;
    std::string name;
    std::uint32_t compression = 0;  // 0 none, 1 zlib
    std::uint32_t perBlock = 0;     // entries per block
    std::uint32_t blocks = 0;
    std::uint32_t contentsCrc = 0;          // as the header gives it
    std::vector<std::uint64_t> offsets;     // blocks + 1, from stored
    const unsigned char* stored = nullptr;  // the blocks as stored, in file
    FileBytes file;
};

// Opens path for probing, checking what needs no block read: the magic,
// version, header checksum, balance name against the index size, the
// offsets' checksum, and every offset in order and within the file (so no
// block reaches outside it). The blocks and the contents' checksum are left
// to the reader of each block. False with error set (img left empty) when
// it is not a table or its framing is broken.
bool openTableImage(const std::string& path, TableFileImage& img, std::string& error);
// The same, and every block inflated to its length and the contents to
// their checksum: false unless the file is a whole, sound table.
bool readTableImage(const std::string& path, TableFileImage& img, std::string& error);
// Entries in block b.
std::uint64_t tableBlockEntries(const TableFileImage& img, std::uint32_t b);
// Inflates block b into out (room for perBlock * 4 bytes): its byte count,
// 0 when b is no block or it does not inflate to its length. Allocates (the
// probe has an inflater of its own).
std::size_t inflateTableBlock(const TableFileImage& img, std::uint32_t b, unsigned char* out);

// Writes t to path (through path + ".part", renamed at the end), its blocks
// compressed on threads threads (the same file for any number). False with
// error set when it cannot.
bool writeTableFile(const std::string& path, const TableData& t, std::string& error,
                    int threads = 1);
// Reads path into t, checking every field, offset and checksum before use.
// False with error set (t left empty) when the file is not a whole, sound
// table.
bool readTableFile(const std::string& path, TableData& t, std::string& error);
// Reads the indices [first, end) of each side to move of the table at path
// into t (t.first = first), packed for exits as they are read
// (packedForExits): only the blocks that hold them are inflated, each
// checked by its length and its stream checksum, and the file must be the
// one whose contents checksum is contentsCrc (as a whole read found it).
// The blocks are inflated on threads threads. False with error set (t left
// empty) otherwise.
bool readTableWindow(const std::string& path, std::uint64_t first, std::uint64_t end,
                     std::uint32_t contentsCrc, TableData& t, std::string& error, int threads = 1);

// dir/NAME.tarntb.
std::string tableFilePath(const std::string& dir, const std::string& name);

// The sources of the tables a run makes, in a folder's files: each file
// checked whole once, then read a window at a time.
struct TableSourceFiles {
    std::string dir;
    // Written only by checkTableSources: the files found sound, by balance
    // name, with their contents checksum.
    std::vector<std::pair<std::string, std::uint32_t>> checked;
};
// Checks each source of m (tableSources) in files.dir that is not checked
// yet: every block inflated, every checksum compared, nothing held. "" or
// the first missing or broken one's fault ("NAME: why").
std::string checkTableSources(TableSourceFiles& files, const TableMaterial& m);
// Leaves in set, packed for exits, each source of m with the window
// (sourceWindow) that the exits from m's part of advance total advance
// reach, and no other table: a window set holds already is kept, those
// that change are freed before any is read, a source that the part cannot
// reach is left out; each read on threads threads. "" or the first fault
// ("NAME: why").
std::string loadPartSources(const TableSourceFiles& files, const TableMaterial& m, int advance,
                            TableSet& set, int threads = 1);
