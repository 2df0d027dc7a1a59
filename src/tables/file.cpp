// tables/file.cpp: writing and reading table files.
#include "tables/file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#ifdef TARN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

constexpr char magic[8] = {'T', 'A', 'R', 'N', 'T', 'B', '\r', '\n'};
constexpr int headerBytes = 64;
constexpr std::uint32_t blockEntries = 1u << 12;
constexpr std::uint32_t compressNone = 0, compressZlib = 1;

// Built at compile time, one entry for each byte value, by shifting eight bits out from the low
// end. Entry 0x80 shifts seven times down to 1, and the eighth step leaves the polynomial itself.
constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto crcBytes = crcTable();

// The put and get helpers move single bytes by shifts, so the file has the same byte order on any
// host: 4096 is stored as 00 10 00 00.
void put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put64(unsigned char* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get32(const unsigned char* at) {
    std::uint32_t v = 0;
    // Widened before the shift, since a byte promoted to int could be shifted into the sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}
std::uint64_t get64(const unsigned char* at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return v;
}

// The entries [first, first + count) as stored: dtm then dtz, little-endian.
void packEntries(const TableData& t, std::uint64_t first, std::uint64_t count,
                 std::vector<unsigned char>& out) {
    // Four bytes for each entry; the buffer is reused from block to block, and the short last
    // block shrinks it.
    out.resize(count * 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Through unsigned, a negative value keeps its two's complement bits: -2 becomes 0xFFFE
        // and is stored as FE FF. The readers cast back to int16 to restore the sign.
        const auto m = static_cast<std::uint16_t>(t.dtm[first + i]);
        const auto z = static_cast<std::uint16_t>(t.dtz[first + i]);
        out[4 * i] = static_cast<unsigned char>(m);
        out[4 * i + 1] = static_cast<unsigned char>(m >> 8);
        out[4 * i + 2] = static_cast<unsigned char>(z);
        out[4 * i + 3] = static_cast<unsigned char>(z >> 8);
    }
}

}  // namespace

// The inversion on entry undoes the one on exit of the call before, so a checksum can be carried
// over pieces: start with 0, pass each result into the next call, and the end equals one call over
// all the bytes.
std::uint32_t tableCrc32(std::uint32_t crc, const unsigned char* data, std::size_t n) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = crcBytes[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool tableCompressionAvailable() {
#ifdef TARN_HAVE_ZLIB
    return true;
#else
    return false;
#endif
}

// Packs and compresses the blocks in parallel, then in one thread joins them in order, building
// the offsets and checksums, and writes header, offsets and blocks to a side file that is renamed
// at the end.
bool writeTableFile(const std::string& path, const TableData& t, std::string& error, int threads) {
    const std::uint64_t entries = 2 * t.layout.size;
    // Both arrays must cover both sides to move, so a window from readTableWindow, which has no
    // dtz, is refused. A name under 16 characters leaves at least one NUL in its header field.
    if (t.dtm.size() != entries || t.dtz.size() != entries || t.name.size() >= 16) {
        error = "no whole table to write";
        return false;
    }
    // Rounded up, so a remainder gets a block of its own: 10000 entries make 3 blocks, the last
    // holding 10000 - 8192 = 1808.
    const std::uint32_t blocks =
        static_cast<std::uint32_t>((entries + blockEntries - 1) / blockEntries);
    const std::uint32_t compression = tableCompressionAvailable() ? compressZlib : compressNone;
    // Each block packed and compressed by itself, blocks shared among the
    // threads; the file is the same whatever their number.
    std::vector<std::vector<unsigned char>> packedBlocks(blocks);
    std::atomic<std::uint32_t> nextBlock{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        std::vector<unsigned char> raw;
        for (;;) {
            // Relaxed order is enough, as the counter only hands out distinct block numbers; the
            // joins below make the results visible to the calling thread.
            const std::uint32_t b = nextBlock.fetch_add(1, std::memory_order_relaxed);
            if (b >= blocks) return;
            const std::uint64_t first = static_cast<std::uint64_t>(b) * blockEntries;
            packEntries(t, first, std::min<std::uint64_t>(blockEntries, entries - first), raw);
            std::vector<unsigned char>& packed = packedBlocks[b];
#ifdef TARN_HAVE_ZLIB
            // compress2 needs the worst-case room up front and sets len to the length used, to
            // which the buffer is then cut.
            uLongf len = compressBound(static_cast<uLong>(raw.size()));
            packed.resize(len);
            if (compress2(packed.data(), &len, raw.data(), static_cast<uLong>(raw.size()), 9) !=
                Z_OK)
                failed = true;
            packed.resize(len);
#else
            packed = raw;
#endif
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
    // The calling thread works too, so threads counts it, and a value of 1 or less starts no
    // other.
    work();
    for (std::thread& th : pool) th.join();
    if (failed) {
        error = "compression failed";
        return false;
    }
    // The checksum depends on the order of the bytes, so it is taken here block by block and not
    // in the workers. The entries are packed a second time for it, which saves holding all the raw
    // blocks.
    std::uint32_t contentCrc = 0;
    std::vector<unsigned char> data, raw;
    std::vector<std::uint64_t> offsets(blocks + 1, 0);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint64_t first = static_cast<std::uint64_t>(b) * blockEntries;
        packEntries(t, first, std::min<std::uint64_t>(blockEntries, entries - first), raw);
        contentCrc = tableCrc32(contentCrc, raw.data(), raw.size());
        data.insert(data.end(), packedBlocks[b].begin(), packedBlocks[b].end());
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // it; otherwise the compressed blocks would stay in memory twice.
        std::vector<unsigned char>().swap(packedBlocks[b]);
        // Block b lies between offsets[b] and offsets[b + 1], so the extra last offset is the
        // length of all the blocks.
        offsets[b + 1] = data.size();
    }
    std::vector<unsigned char> offsetBytes(8 * offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) put64(&offsetBytes[8 * i], offsets[i]);
    unsigned char header[headerBytes] = {};
    std::memcpy(header, magic, 8);
    put32(header + 8, tableFileVersion);
    put32(header + 12, compression);
    std::memcpy(header + 16, t.name.c_str(), t.name.size());
    put64(header + 32, t.layout.size);
    put32(header + 40, blockEntries);
    put32(header + 44, blocks);
    put32(header + 48, contentCrc);
    put32(header + 52, tableCrc32(0, offsetBytes.data(), offsetBytes.size()));
    // Must come last: it covers bytes 0 to 55, which include the two checksums just stored. Bytes
    // 60 to 63 stay zero from the initialiser.
    put32(header + 56, tableCrc32(0, header, 56));

    // Written beside the target, so that a write that fails midway leaves a file already at path
    // as it was.
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        error = "cannot write " + part;
        return false;
    }
    bool ok = std::fwrite(header, 1, headerBytes, f) == headerBytes &&
              std::fwrite(offsetBytes.data(), 1, offsetBytes.size(), f) == offsetBytes.size() &&
              std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The close comes first in the expression so that it happens even after a failed write. Its
    // result counts because buffered bytes may reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    // std::filesystem::rename replaces a file already there, on Windows too.
    std::error_code renamed;
    if (ok) std::filesystem::rename(part, path, renamed);
    if (!ok || renamed) {
        std::remove(part.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Checks run from the outside in, each relying on those before it: size, magic, header checksum,
// then the fields, then the offsets. The file stays in a local until all have passed, so a failure
// leaves img empty.
bool openTableImage(const std::string& path, TableFileImage& img, std::string& error) {
    img = TableFileImage{};
    auto fail = [&](const std::string& why) {
        img = TableFileImage{};
        error = path + ": " + why;
        return false;
    };
    FileBytes file;
    switch (file.open(path.c_str())) {
        case FileBytes::Open::ok:
            break;
        case FileBytes::Open::notRegular:
            return fail("not a regular file");
        case FileBytes::Open::cannotOpen:
        case FileBytes::Open::cannotRead:
            return fail("cannot open");
    }
    const unsigned char* header = file.data();
    const std::uint64_t fileSize = file.size();
    // Needed before any read of the header, whose fields are taken straight from the file's bytes.
    if (fileSize < headerBytes) return fail("too short for a header");
    if (std::memcmp(header, magic, 8) != 0) return fail("not a Tarn table");
    if (tableCrc32(0, header, 56) != get32(header + 56)) return fail("header checksum mismatch");
    if (get32(header + 8) != tableFileVersion) return fail("unknown version");
    const std::uint32_t compression = get32(header + 12);
    if (compression != compressNone && compression != compressZlib)
        return fail("unknown compression");
    // Refused here, so that without zlib no compressed image reaches inflateTableBlock.
    if (compression == compressZlib && !tableCompressionAvailable())
        return fail("compressed, and this build has no zlib");
    // One byte more than the field, so the name ends in a NUL even if all 16 bytes are used.
    char name[17] = {};
    std::memcpy(name, header + 16, 16);
    TableMaterial m;
    // The name must come back unchanged from materialName, so a balance is accepted under one
    // spelling only.
    if (!parseMaterial(name, m) || !materialIsCanonical(m) || materialName(m) != name)
        return fail("bad balance name");
    // The layout is computed from the balance name; the size in the header is only compared with
    // it.
    img.layout = makeLayout(m);
    const std::uint64_t entries = 2 * img.layout.size;
    const std::uint32_t perBlock = get32(header + 40), blocks = get32(header + 44);
    // The zero test must stand before the division by perBlock. The upper limit keeps the buffer
    // for one block, 4 bytes an entry, to at most 64 MiB.
    if (get64(header + 32) != img.layout.size || perBlock == 0 || perBlock > (1u << 24) ||
        static_cast<std::uint64_t>(blocks) != (entries + perBlock - 1) / perBlock)
        return fail("index size does not match the balance");
    // Widened to 64 bits before the 1 is added, as blocks + 1 could wrap in 32.
    const std::uint64_t offsetBytes = 8 * (static_cast<std::uint64_t>(blocks) + 1);
    const std::uint64_t dataStart = headerBytes + offsetBytes;
    if (fileSize < dataStart) return fail("truncated block offsets");
    const unsigned char* offsetsAt = header + headerBytes;
    if (tableCrc32(0, offsetsAt, static_cast<std::size_t>(offsetBytes)) != get32(header + 52))
        return fail("block offsets checksum mismatch");
    // Every offset in order and the last at the file's end: every block lies
    // within the file. A stored block is at most a little longer than its
    // entries (zlib's bound), so that its length fits the inflater.
    const std::uint64_t longest = static_cast<std::uint64_t>(perBlock) * 4 * 2 + 1024;
    img.offsets.resize(static_cast<std::size_t>(blocks) + 1);
    for (std::uint32_t b = 0; b <= blocks; ++b) {
        img.offsets[b] = get64(offsetsAt + 8 * static_cast<std::size_t>(b));
        // Rising order is checked before the lengths below are subtracted, since an unsigned
        // difference of falling offsets would wrap to a huge number. Equal offsets pass here, and
        // the empty block is then found when it is inflated.
        if ((b == 0 && img.offsets[b] != 0) || (b > 0 && img.offsets[b] < img.offsets[b - 1]))
            return fail("block offsets out of order");
        if (img.offsets[b] > fileSize - dataStart)
            return fail("size does not match its blocks (truncated?)");
        if (b > 0 && img.offsets[b] - img.offsets[b - 1] > longest)
            return fail("a block longer than its entries can be");
    }
    // The last offset must meet the file's end exactly, so bytes left over after the blocks are
    // refused as well as missing ones.
    if (dataStart + img.offsets[blocks] != fileSize)
        return fail("size does not match its blocks (truncated?)");
    img.name = name;
    img.compression = compression;
    img.perBlock = perBlock;
    img.blocks = blocks;
    img.contentsCrc = get32(header + 48);
    // Points into the bytes that img.file takes over on the next line. This relies on the data
    // keeping its address through the move, and stored is valid only as long as img.file holds
    // them.
    img.stored = header + dataStart;
    img.file = std::move(file);
    return true;
}

bool readTableImage(const std::string& path, TableFileImage& img, std::string& error) {
    if (!openTableImage(path, img, error)) return false;
    // Every block inflates to its length, and the contents to their checksum.
    std::vector<unsigned char> raw(static_cast<std::size_t>(img.perBlock) * 4);
    std::uint32_t crc = 0;
    for (std::uint32_t b = 0; b < img.blocks; ++b) {
        const std::size_t n = inflateTableBlock(img, b, raw.data());
        // Zero can only mean failure: the block count is rounded up from the entries, so each
        // block holds at least one.
        if (n == 0) {
            img = TableFileImage{};
            error = path + ": corrupt block";
            return false;
        }
        crc = tableCrc32(crc, raw.data(), n);
    }
    if (crc != img.contentsCrc) {
        img = TableFileImage{};
        error = path + ": contents checksum mismatch";
        return false;
    }
    return true;
}

// Needs b below img.blocks; past the last block the subtraction would wrap. With 10000 entries in
// blocks of 4096, block 2 has min(4096, 10000 - 8192) = 1808.
std::uint64_t tableBlockEntries(const TableFileImage& img, std::uint32_t b) {
    const std::uint64_t first = static_cast<std::uint64_t>(b) * img.perBlock;
    return std::min<std::uint64_t>(img.perBlock, 2 * img.layout.size - first);
}

// The expected length comes from the layout and not from the stored data, and anything that does
// not give exactly that many bytes counts as corrupt.
std::size_t inflateTableBlock(const TableFileImage& img, std::uint32_t b, unsigned char* out) {
    if (b >= img.blocks) return 0;
    const std::size_t want = tableBlockEntries(img, b) * 4;
    const unsigned char* stored = img.stored + img.offsets[b];
    const std::size_t storedSize = img.offsets[b + 1] - img.offsets[b];
    if (img.compression == compressNone) {
        if (storedSize != want) return 0;
        std::memcpy(out, stored, want);
        return want;
    }
#ifdef TARN_HAVE_ZLIB
    // len goes in as the room allowed, so zlib stops with an error instead of writing past the
    // block, and comes out as the bytes produced, which shows a stream that is too short.
    uLongf len = static_cast<uLongf>(want);
    if (uncompress(out, &len, stored, static_cast<uLong>(storedSize)) != Z_OK || len != want)
        return 0;
    return want;
#else
    return 0;
#endif
}

// Goes over the file twice: readTableImage inflates and checks every block first, and only then
// are the arrays allocated and the blocks inflated again into them.
bool readTableFile(const std::string& path, TableData& t, std::string& error) {
    t = TableData{};
    TableFileImage img;
    if (!readTableImage(path, img, error)) return false;
    t.layout = img.layout;
    t.name = img.name;
    const std::uint64_t entries = 2 * img.layout.size;
    t.dtm.resize(entries);
    t.dtz.resize(entries);
    std::vector<unsigned char> raw(static_cast<std::size_t>(img.perBlock) * 4);
    for (std::uint32_t b = 0; b < img.blocks; ++b) {
        const std::uint64_t first = static_cast<std::uint64_t>(b) * img.perBlock;
        const std::uint64_t count = inflateTableBlock(img, b, raw.data()) / 4;
        // The reverse of packEntries: low byte first, dtm in bytes 0 and 1, dtz in bytes 2 and 3.
        for (std::uint64_t i = 0; i < count; ++i) {
            t.dtm[first + i] = static_cast<std::int16_t>(raw[4 * i] | (raw[4 * i + 1] << 8));
            t.dtz[first + i] = static_cast<std::int16_t>(raw[4 * i + 2] | (raw[4 * i + 3] << 8));
        }
    }
    return true;
}

// The slots for the two sides to move lie a whole table size apart, so one index window is two
// ranges of entries. The blocks of both ranges form one list of jobs, and the results are joined
// into a dtm of 2 * held values.
bool readTableWindow(const std::string& path, std::uint64_t first, std::uint64_t end,
                     std::uint32_t contentsCrc, TableData& t, std::string& error, int threads) {
    t = TableData{};
    TableFileImage img;
    if (!openTableImage(path, img, error)) return false;
    // The window's blocks alone cannot confirm the checksum of the whole contents, so the header's
    // value is compared with the one found when the whole file was checked.
    if (img.contentsCrc != contentsCrc) {
        error = path + ": not the file checked before (its contents checksum changed)";
        return false;
    }
    if (first > end || end > img.layout.size) {
        error = path + ": no such entries";
        return false;
    }
    const std::uint64_t held = end - first;
    t.layout = img.layout;
    t.name = img.name;
    t.first = first;
    // dtz stays empty, because packedForExits puts both numbers into one value; loadPartSources
    // knows a window table by this.
    t.dtm.resize(2 * held);
    // The blocks of each side to move's window, shared among the threads;
    // each writes only its blocks' entries.
    const std::uint64_t size = img.layout.size, per = img.perBlock;
    std::uint64_t firstBlock[2] = {0, 0}, blocks[2] = {0, 0};
    // With size 10000, blocks of 4096 and the window 4000 to 5000, side 0 has entries 4000 to 4999
    // in blocks 0 and 1, and side 1 has 14000 to 14999 in block 3 alone. An empty window is
    // skipped, as lo + held - 1 would then fall before lo.
    for (std::uint64_t stm = 0; stm < 2 && held > 0; ++stm) {
        const std::uint64_t lo = stm * size + first;
        firstBlock[stm] = lo / per;
        blocks[stm] = (lo + held - 1) / per + 1 - firstBlock[stm];
    }
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        std::vector<unsigned char> raw(static_cast<std::size_t>(per) * 4);
        for (;;) {
            const std::uint64_t job = next.fetch_add(1, std::memory_order_relaxed);
            // One corrupt block spoils the whole window, so the other workers stop at their next
            // job.
            if (job >= blocks[0] + blocks[1] || failed) return;
            const std::uint64_t stm = job < blocks[0] ? 0 : 1;
            const std::uint64_t lo = stm * size + first, hi = lo + held;
            // Jobs count through side 0's blocks and then side 1's: in the example above job 2
            // gives 3 + 2 - 2 = block 3. A block that holds entries of both sides is inflated once
            // for each, and each job writes only its own side's part.
            const std::uint64_t b = firstBlock[stm] + job - stm * blocks[0], blockFirst = b * per;
            const std::uint64_t count =
                inflateTableBlock(img, static_cast<std::uint32_t>(b), raw.data()) / 4;
            if (count == 0) {
                failed = true;
                return;
            }
            // Cuts the block to the window: block 0 of the example gives entries 4000 to 4095, and
            // block 1 gives 4096 to 4999.
            const std::uint64_t from = std::max(lo, blockFirst);
            const std::uint64_t to = std::min(hi, blockFirst + count);
            for (std::uint64_t e = from; e < to; ++e) {
                const unsigned char* at = &raw[4 * (e - blockFirst)];
                // Side 1's values start at held, not at the table size: entry 14000 of the example
                // lands at 1000 + 14000 - 14000 = 1000.
                t.dtm[stm * held + e - lo] =
                    packedForExits(static_cast<std::int16_t>(at[0] | (at[1] << 8)),
                                   static_cast<std::int16_t>(at[2] | (at[3] << 8)));
            }
        }
    };
    std::vector<std::thread> pool;
    // No more threads than blocks, counting the calling thread, which runs work() as well.
    for (int i = 1; i < threads && static_cast<std::uint64_t>(i) < blocks[0] + blocks[1]; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    if (failed) {
        t = TableData{};
        error = path + ": corrupt block";
        return false;
    }
    return true;
}

std::string tableFilePath(const std::string& dir, const std::string& name) {
    return dir + "/" + name + tableFileSuffix;
}

// Safe to call again for each table of a run: names already in files.checked are skipped, and
// after a fault the sources that passed before it stay recorded.
std::string checkTableSources(TableSourceFiles& files, const TableMaterial& m) {
    TableMaterial sources[64];
    const int n = tableSources(m, sources, 64);
    for (int k = 0; k < n; ++k) {
        const std::string name = materialName(sources[k]);
        bool done = false;
        for (const auto& c : files.checked) done |= c.first == name;
        if (done) continue;
        TableFileImage img;
        std::string error;
        // The image lives for one turn of the loop, so only one source file is held at a time.
        if (!readTableImage(tableFilePath(files.dir, name), img, error)) return name + ": " + error;
        files.checked.emplace_back(name, img.contentsCrc);
    }
    return "";
}

// Needs checkTableSources to have passed for m first, since its recorded checksums are what each
// window's file is compared with. After a fault, set holds the windows kept or read so far.
std::string loadPartSources(const TableSourceFiles& files, const TableMaterial& m, int advance,
                            TableSet& set, int threads) {
    TableMaterial sources[64];
    const int n = tableSources(m, sources, 64);
    std::uint64_t first[64], end[64];
    std::string names[64];
    bool held[64] = {};
    for (int k = 0; k < n; ++k) {
        names[k] = materialName(sources[k]);
        sourceWindow(m, advance, makeLayout(sources[k]), first[k], end[k]);
    }
    // 1. Keep the windows that stay; free the others before reading any.
    TableSet kept;
    for (TableData& t : set.tables)
        for (int k = 0; k < n; ++k)
            if (!held[k] && t.name == names[k] && t.dtz.empty() && t.first == first[k] &&
                t.dtm.size() == 2 * (end[k] - first[k]) && first[k] < end[k]) {
                held[k] = true;
                kept.tables.push_back(std::move(t));
                break;
            }
    // Drops the tables that were not moved to kept before any reading starts, so that old and new
    // windows do not add up in memory.
    set = std::move(kept);
    // 2. Read the windows that change.
    for (int k = 0; k < n; ++k) {
        // An empty window means that no exit of this part reaches the source, so its file is not
        // opened.
        if (held[k] || first[k] == end[k]) continue;
        const std::uint32_t* crc = nullptr;
        for (const auto& c : files.checked)
            if (c.first == names[k]) crc = &c.second;
        if (!crc) return names[k] + ": not checked";
        TableData t;
        std::string error;
        if (!readTableWindow(tableFilePath(files.dir, names[k]), first[k], end[k], *crc, t, error,
                             threads))
            return names[k] + ": " + error;
        set.tables.push_back(std::move(t));
    }
    return "";
}
