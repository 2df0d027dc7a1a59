// tables/probe.cpp: opened table files and the probe.
#include "tables/probe.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tables/convert.h"
#include "tables/file.h"
#include "tables/moves.h"

#ifdef TARN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

constexpr int cacheSlots = 8;
constexpr std::size_t blockBytes = (1u << 15) * 4;  // the writer's entries per block x 4
constexpr std::size_t arenaBytes = 64 * 1024;       // the inflater's state and window

std::uint32_t keyOf(const TableMaterial& m) {
    std::uint32_t key = 0;
    for (int i = 0; i < m.others; ++i) key += 1u << (2 * (m.colour[i] * 8 + m.kind[i]));
    return key;
}

}  // namespace

struct ProbeCache {
    const ProbeFile* file[cacheSlots] = {};
    std::uint32_t block[cacheSlots] = {};
    std::uint64_t used[cacheSlots] = {};  // last use, for replacement
    std::uint64_t clock = 0;
    std::vector<unsigned char> raw;  // cacheSlots x blockBytes
#ifdef TARN_HAVE_ZLIB
    z_stream stream{};
    bool ready = false;
    std::vector<unsigned char> arena;
    std::size_t arenaUsed = 0;
#endif
};

namespace {

#ifdef TARN_HAVE_ZLIB
// The inflater's memory (its state, then its window at the first block)
// comes from the cache's arena, made with the cache: no probe allocates.
voidpf arenaAlloc(voidpf opaque, uInt items, uInt size) {
    ProbeCache& c = *static_cast<ProbeCache*>(opaque);
    const std::size_t n =
        (static_cast<std::size_t>(items) * size + 15) & ~static_cast<std::size_t>(15);
    if (c.arenaUsed + n > c.arena.size()) return Z_NULL;
    void* p = c.arena.data() + c.arenaUsed;
    c.arenaUsed += n;
    return p;
}
void arenaFree(voidpf, voidpf) {}
#endif

void freeCache(ProbeCache* c) {
#ifdef TARN_HAVE_ZLIB
    if (c->ready) inflateEnd(&c->stream);
#endif
    delete c;
}

// Block b of f inflated into out: corrupt when it does not inflate whole to
// its length, with its stream's checksum; failed when the cache's inflater
// could not be had (no fault of the file).
enum class Inflated { ok, corrupt, failed };
Inflated inflateInto(ProbeCache& c, const ProbeFile& f, std::uint32_t b, unsigned char* out) {
    const TableFileImage& img = f.image;
    const std::size_t want = tableBlockEntries(img, b) * 4;
    const unsigned char* stored = img.stored + img.offsets[b];
    const std::size_t storedSize = img.offsets[b + 1] - img.offsets[b];
    if (img.compression == 0) {
        if (storedSize != want) return Inflated::corrupt;
        std::memcpy(out, stored, want);
        return Inflated::ok;
    }
#ifdef TARN_HAVE_ZLIB
    if (!c.ready || inflateReset(&c.stream) != Z_OK) return Inflated::failed;
    c.stream.next_in = const_cast<unsigned char*>(stored);
    c.stream.avail_in = static_cast<uInt>(storedSize);
    c.stream.next_out = out;
    c.stream.avail_out = static_cast<uInt>(want);
    // The stream's own checksum (adler32) is checked by inflate at its end,
    // which must fall exactly at the block's end and fill its entries.
    const int r = inflate(&c.stream, Z_FINISH);
    return r == Z_STREAM_END && c.stream.avail_out == 0 && c.stream.avail_in == 0
               ? Inflated::ok
               : Inflated::corrupt;
#else
    (void)c;
    return Inflated::failed;
#endif
}

}  // namespace

std::unique_ptr<ProbeCache, void (*)(ProbeCache*)> makeProbeCache() {
    std::unique_ptr<ProbeCache, void (*)(ProbeCache*)> c(new ProbeCache, freeCache);
    c->raw.resize(cacheSlots * blockBytes);
#ifdef TARN_HAVE_ZLIB
    c->arena.resize(arenaBytes);
    c->stream.zalloc = arenaAlloc;
    c->stream.zfree = arenaFree;
    c->stream.opaque = c.get();
    c->ready = inflateInit(&c->stream) == Z_OK;
#endif
    return c;
}

bool openTableFolder(const std::string& dir, TableFolder& folder, std::string& report) {
    folder = TableFolder{};
    folder.path = dir;
    report.clear();
    std::error_code ec;
    std::vector<std::string> paths;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (p.extension() == tableFileSuffix) paths.push_back(p.string());
    }
    if (ec) {
        report = "cannot read the folder ";
        report += dir;
        return false;
    }
    std::sort(paths.begin(), paths.end());
    std::string refused;
    for (const std::string& path : paths) {
        auto f = std::make_unique<ProbeFile>();
        std::string error;
        if (!openTableImage(path, f->image, error)) {
            refused += error;
            refused += '\n';
            continue;
        }
        f->path = path;
        f->key = keyOf(f->image.layout.material);
        f->men = 2 + f->image.layout.material.others;
        folder.largest = std::max(folder.largest, f->men);
        folder.files.push_back(std::move(f));
    }
    report = std::to_string(folder.files.size());
    report += " tables in ";
    report += dir;
    if (!refused.empty()) {
        report += '\n';
        report.append(refused, 0, refused.size() - 1);
    }
    return !folder.files.empty();
}

bool takeBrokenTable(const TableFolder& folder, std::string& line) {
    for (const auto& file : folder.files) {
        if (!file->broken.load() || file->reported.exchange(true)) continue;
        line = file->path;
        line += ": block ";
        line += std::to_string(file->brokenBlock.load());
        line += " is corrupt";
        return true;
    }
    return false;
}

const ProbeFile* findTableFile(const TableFolder& folder, const TableMaterial& material) {
    const TableMaterial m = materialIsCanonical(material) ? material : flipMaterial(material);
    const std::uint32_t key = keyOf(m);
    const int men = 2 + m.others;
    for (const auto& file : folder.files)
        if (file->key == key && file->men == men) return file.get();
    return nullptr;
}

bool readTableEntry(ProbeCache& cache, const ProbeFile& file, std::uint64_t e, std::int16_t& dtm,
                    std::int16_t& dtz) {
    const ProbeFile* f = &file;
    if (f->broken.load(std::memory_order_relaxed)) return false;
    const TableFileImage& img = f->image;
    if (e >= 2 * img.layout.size) return false;
    const auto b = static_cast<std::uint32_t>(e / img.perBlock);
    if (b >= img.blocks || img.perBlock * 4 > blockBytes) return false;
    // The block from the cache, or inflated into its least recently used slot.
    int slot = -1;
    for (int i = 0; i < cacheSlots; ++i)
        if (cache.file[i] == f && cache.block[i] == b) slot = i;
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < cacheSlots; ++i)
            if (cache.used[i] < cache.used[slot]) slot = i;
        cache.file[slot] = nullptr;
        const Inflated got = inflateInto(cache, *f, b, cache.raw.data() + slot * blockBytes);
        if (got != Inflated::ok) {
            // The first thread to find it corrupt names the block.
            if (got == Inflated::corrupt && !f->broken.exchange(true)) f->brokenBlock.store(b);
            return false;
        }
        cache.file[slot] = f;
        cache.block[slot] = b;
    }
    cache.used[slot] = ++cache.clock;
    const unsigned char* at = cache.raw.data() + slot * blockBytes + 4 * (e % img.perBlock);
    dtm = static_cast<std::int16_t>(at[0] | (at[1] << 8));
    dtz = static_cast<std::int16_t>(at[2] | (at[3] << 8));
    return true;
}

bool probeTablePos(const TableFolder& folder, ProbeCache& cache, const TablePos& p,
                   ProbeResult& out) {
    TablePos q = tableNormalized(p);
    if (q.men == 2) {
        out = {tvDraw, 0, 0};
        return true;
    }
    if (q.men > folder.largest) return false;
    // The file by the balance as found (findTableFile takes either
    // colours); the position's colours flipped where the file's are.
    const TableMaterial m = materialOf(q);
    if (!materialIsCanonical(m)) q = tableFlipColours(q);
    const ProbeFile* f = findTableFile(folder, m);
    if (!f) return false;
    const std::uint64_t index = positionIndex(f->image.layout, q);
    if (index >= f->image.layout.size) return false;
    const std::uint64_t e = static_cast<std::uint64_t>(q.stm) * f->image.layout.size + index;
    if (!readTableEntry(cache, *f, e, out.dtm, out.dtz) || out.dtm == tableInvalid) return false;
    out.value = tableValue(out.dtm, out.dtz);
    return true;
}

bool probePosition(const TableFolder& folder, ProbeCache& cache, const Position& p,
                   ProbeResult& out) {
    if (p.majors > tableMaxMen) return false;
    TablePos q;
    if (!tablePosFromPosition(p, q) || !tablePositionLegal(q)) return false;
    return probeTablePos(folder, cache, q, out);
}
