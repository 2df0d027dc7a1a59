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
#include <vector>

#include "tables/table.h"

constexpr const char* tableFileSuffix = ".tarntb";
constexpr std::uint32_t tableFileVersion = 1;

// CRC-32 (the zlib polynomial) of n bytes, continued from crc.
std::uint32_t tableCrc32(std::uint32_t crc, const unsigned char* data, std::size_t n);

// Whether this build reads and writes compressed tables.
bool tableCompressionAvailable();

// A table file read whole and checked, its blocks still as stored.
struct TableFileImage {
    TableLayout layout;
    std::string name;
    std::uint32_t compression = 0;  // 0 none, 1 zlib
    std::uint32_t perBlock = 0;     // entries per block
    std::uint32_t blocks = 0;
    std::vector<std::uint64_t> offsets;  // blocks + 1, into data
    std::vector<unsigned char> data;     // the blocks as stored
};

// Reads path whole, checking every field, offset, block and checksum before
// use. False with error set (img left empty) when it is not a whole, sound
// table.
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
