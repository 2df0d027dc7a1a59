// strong/nnue.cpp: loading the network, the accumulators and the output, with
// an AVX2 path chosen at start-up and a portable one (WebAssembly built
// with SIMD128 has kernels of its own).
#include "strong/nnue.h"

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "board/tables.h"
#include "search/system.h"
#include "strong/weights.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARN_NNUE_X86 1
#else
#define TARN_NNUE_X86 0
#endif

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#define TARN_NNUE_SIMD128 1
#else
#define TARN_NNUE_SIMD128 0
#endif

static_assert(std::endian::native == std::endian::little, "the network file is read as it lies");
static_assert(nnueHidden % 16 == 0, "the vector path works in 16 lanes");
static_assert(2LL * nnueHidden * nnueQA * nnueMaxOutputWeight < (1LL << 31));

NnueNetwork nnue;

namespace {

constexpr char nnueMagic[8] = {'T', 'a', 'r', 'n', 'N', 'N', 'U', 'E'};

// 1. The portable kernels (the compiler vectorises them for the baseline).

// out = base + the rows of add - the rows of remove; a block of 64 sums at
// a time, which the compiler keeps in registers across the rows.
void combinePortable(std::int16_t* out, const std::int16_t* base, const std::int16_t* const* add,
                     int addCount, const std::int16_t* const* remove, int removeCount) {
    constexpr int block = 64;
    static_assert(nnueHidden % block == 0);
    for (int b = 0; b < nnueHidden; b += block) {
        std::int16_t sum[block];
        std::memcpy(sum, base + b, sizeof sum);
        for (int k = 0; k < addCount; ++k)
            for (int i = 0; i < block; ++i)
                sum[i] = static_cast<std::int16_t>(sum[i] + add[k][b + i]);
        for (int k = 0; k < removeCount; ++k)
            for (int i = 0; i < block; ++i)
                sum[i] = static_cast<std::int16_t>(sum[i] - remove[k][b + i]);
        std::memcpy(out + b, sum, sizeof sum);
    }
}

// The output's sum: the clipped own and other halves times their weights.
[[maybe_unused]] std::int32_t outputPortable(const std::int16_t* own, const std::int16_t* other,
                                             const std::int16_t* weights) {
    std::int32_t sum = 0;
    for (int i = 0; i < nnueHidden; ++i) {
        const int a = own[i] < 0 ? 0 : own[i] > nnueQA ? nnueQA : own[i];
        const int b = other[i] < 0 ? 0 : other[i] > nnueQA ? nnueQA : other[i];
        sum += a * weights[i] + b * weights[nnueHidden + i];
    }
    return sum;
}

// 2. The AVX2 kernels: the same sums, 16 lanes at a time. Every load and
// store is unaligned, so that no caller's alignment matters.
#if TARN_NNUE_X86
__attribute__((target("avx2"))) void combineAvx2(std::int16_t* out, const std::int16_t* base,
                                                 const std::int16_t* const* add, int addCount,
                                                 const std::int16_t* const* remove,
                                                 int removeCount) {
    for (int i = 0; i < nnueHidden; i += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + i));
        for (int k = 0; k < addCount; ++k)
            v = _mm256_add_epi16(v,
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add[k] + i)));
        for (int k = 0; k < removeCount; ++k)
            v = _mm256_sub_epi16(
                v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(remove[k] + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
}

__attribute__((target("avx2"))) std::int32_t outputAvx2(const std::int16_t* own,
                                                        const std::int16_t* other,
                                                        const std::int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(nnueQA);
    __m256i sum = zero;
    for (int i = 0; i < nnueHidden; i += 16) {
        const __m256i a = _mm256_min_epi16(
            _mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + i)), zero),
            top);
        const __m256i b = _mm256_min_epi16(
            _mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(other + i)), zero),
            top);
        const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i));
        const __m256i wb =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + nnueHidden + i));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(a, wa));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(b, wb));
    }
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

bool detectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
bool detectAvx2() { return false; }
#endif

// 2b. The SIMD128 kernels of WebAssembly: the same sums, 8 lanes at a time
// (every engine that runs the module has them, so no choice at run time).
#if TARN_NNUE_SIMD128
void combineSimd128(std::int16_t* out, const std::int16_t* base, const std::int16_t* const* add,
                    int addCount, const std::int16_t* const* remove, int removeCount) {
    for (int i = 0; i < nnueHidden; i += 8) {
        v128_t v = wasm_v128_load(base + i);
        for (int k = 0; k < addCount; ++k) v = wasm_i16x8_add(v, wasm_v128_load(add[k] + i));
        for (int k = 0; k < removeCount; ++k) v = wasm_i16x8_sub(v, wasm_v128_load(remove[k] + i));
        wasm_v128_store(out + i, v);
    }
}

std::int32_t outputSimd128(const std::int16_t* own, const std::int16_t* other,
                           const std::int16_t* weights) {
    const v128_t zero = wasm_i16x8_splat(0);
    const v128_t top = wasm_i16x8_splat(nnueQA);
    v128_t sum = wasm_i32x4_splat(0);
    for (int i = 0; i < nnueHidden; i += 8) {
        const v128_t a = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(own + i), zero), top);
        const v128_t b = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(other + i), zero), top);
        sum = wasm_i32x4_add(sum, wasm_i32x4_dot_i16x8(a, wasm_v128_load(weights + i)));
        sum =
            wasm_i32x4_add(sum, wasm_i32x4_dot_i16x8(b, wasm_v128_load(weights + nnueHidden + i)));
    }
    return wasm_i32x4_extract_lane(sum, 0) + wasm_i32x4_extract_lane(sum, 1) +
           wasm_i32x4_extract_lane(sum, 2) + wasm_i32x4_extract_lane(sum, 3);
}
#endif

// Whether the processor has AVX2, and the path in use: written by nnueInit
// (and the path by nnueUseAvx2) alone.
bool avx2Available = false;
bool avx2 = false;

void combine(std::int16_t* out, const std::int16_t* base, const std::int16_t* const* add,
             int addCount, const std::int16_t* const* remove, int removeCount) {
#if TARN_NNUE_X86
    if (avx2) return combineAvx2(out, base, add, addCount, remove, removeCount);
#endif
#if TARN_NNUE_SIMD128
    return combineSimd128(out, base, add, addCount, remove, removeCount);
#endif
    combinePortable(out, base, add, addCount, remove, removeCount);
}

// 3. Reading a file.

std::uint32_t readU32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::uint64_t nnueChecksum(const unsigned char* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

bool nnueLoadMemory(const unsigned char* data, std::size_t size, std::string& error) {
    // 1. The header: what the file is and its shape.
    if (size < static_cast<std::size_t>(nnueHeaderSize)) {
        error = "short: " + std::to_string(size) + " bytes, a network's header alone has " +
                std::to_string(nnueHeaderSize);
        return false;
    }
    if (std::memcmp(data, nnueMagic, sizeof nnueMagic) != 0) {
        error = "not a Tarn network (it does not begin with TarnNNUE)";
        return false;
    }
    const std::uint32_t version = readU32(data + 8);
    if (version != nnueVersionPlain && version != nnueVersionRoyal) {
        error = "version " + std::to_string(version) + ", this engine reads versions " +
                std::to_string(nnueVersionPlain) + " and " + std::to_string(nnueVersionRoyal);
        return false;
    }
    const std::uint32_t inputs = readU32(data + 12), hidden = readU32(data + 16),
                        buckets = readU32(data + 20);
    const std::uint32_t royalBuckets = inputs / nnueInputs;
    const std::uint32_t maxRoyal = version == nnueVersionRoyal ? nnueMaxRoyalBuckets : 1;
    if (inputs % nnueInputs != 0 || royalBuckets < 1 || royalBuckets > maxRoyal ||
        hidden != nnueHidden || buckets < 1 || buckets > nnueMaxBuckets) {
        error =
            "shape " + std::to_string(inputs) + "x" + std::to_string(hidden) + " with " +
            std::to_string(buckets) + " output buckets, this engine reads " +
            (version == nnueVersionRoyal
                 ? std::to_string(nnueInputs) + " to " +
                       std::to_string(nnueInputs * nnueMaxRoyalBuckets) + " (768 a royal bucket)"
                 : std::to_string(nnueInputs)) +
            "x" + std::to_string(nnueHidden) + " with 1 to " + std::to_string(nnueMaxBuckets);
        return false;
    }
    const std::uint32_t qa = readU32(data + 24), qb = readU32(data + 28),
                        scale = readU32(data + 32);
    if (qa != nnueQA || qb != nnueQB || scale != nnueScale) {
        error = "scales " + std::to_string(qa) + "/" + std::to_string(qb) + "/" +
                std::to_string(scale) + ", this engine uses " + std::to_string(nnueQA) + "/" +
                std::to_string(nnueQB) + "/" + std::to_string(nnueScale);
        return false;
    }
    // 2. The size its shape needs, and the checksum of the weights.
    const std::size_t mapBytes = version == nnueVersionRoyal ? 64 : 0;
    const std::size_t featureBytes = sizeof(std::int16_t) * inputs * nnueHidden;
    const std::size_t biasBytes = sizeof(std::int16_t) * nnueHidden;
    const std::size_t outputBytes = sizeof(std::int16_t) * buckets * 2 * nnueHidden;
    const std::size_t outputBiasBytes = sizeof(std::int32_t) * buckets;
    const std::size_t needed =
        nnueFileSize(version, static_cast<int>(royalBuckets), static_cast<int>(buckets));
    static_assert(nnueFileSize(nnueVersionPlain, 1, 4) == 397884, "the default network's shape");
    if (size != needed) {
        error = (size < needed ? "short: " : "too long: ") + std::to_string(size) +
                " bytes, its shape needs " + std::to_string(needed);
        return false;
    }
    std::uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(data[36 + i]) << (8 * i);
    if (nnueChecksum(data + nnueHeaderSize, size - nnueHeaderSize) != stored) {
        error = "checksum mismatch: the weights are corrupt";
        return false;
    }

    // 3. The weights, into a network of its own until all are read.
    auto net = std::make_unique<NnueNetwork>();
    const unsigned char* p = data + nnueHeaderSize;
    std::memcpy(net->royalBucket, p, mapBytes);
    for (std::size_t i = 0; i < mapBytes; ++i)
        if (net->royalBucket[i] >= royalBuckets) {
            error = "royal bucket " + std::to_string(net->royalBucket[i]) + " of square " +
                    std::to_string(i) + " out of range (the file has " +
                    std::to_string(royalBuckets) + ")";
            return false;
        }
    p += mapBytes;
    std::memcpy(net->featureWeights, p, featureBytes);
    p += featureBytes;
    std::memcpy(net->featureBias, p, biasBytes);
    p += biasBytes;
    std::memcpy(net->outputWeights, p, outputBytes);
    p += outputBytes;
    std::memcpy(net->outputBias, p, outputBiasBytes);
    for (std::uint32_t b = 0; b < buckets; ++b)
        for (int i = 0; i < 2 * nnueHidden; ++i)
            if (net->outputWeights[b][i] > nnueMaxOutputWeight ||
                net->outputWeights[b][i] < -nnueMaxOutputWeight) {
                error = "output weight " + std::to_string(net->outputWeights[b][i]) +
                        " out of range (at most " + std::to_string(nnueMaxOutputWeight) +
                        " either way)";
                return false;
            }
    net->buckets = static_cast<int>(buckets);
    net->royalBuckets = static_cast<int>(royalBuckets);
    net->mirrors = version == nnueVersionRoyal;
    net->checksum = stored;
    nnue = *net;
    error.clear();
    return true;
}

bool nnueLoadFile(const char* path, std::string& error) {
    std::vector<unsigned char> bytes;
    std::uint64_t size = 0;
    switch (readRegularFile(path, nnueMaxFileSize, bytes, size)) {
        case FileRead::ok:
            return nnueLoadMemory(bytes.data(), bytes.size(), error);
        case FileRead::cannotOpen:
            error = "cannot be opened";
            break;
        case FileRead::notRegular:
            error = "not a regular file (a directory, a device or a pipe)";
            break;
        case FileRead::tooLong:
            error = "too long: " + std::to_string(size) + " bytes, a network has at most " +
                    std::to_string(nnueMaxFileSize);
            break;
        case FileRead::cannotRead:
            error = "cannot be read";
            break;
    }
    return false;
}

int nnueFeature(int view, int code, Square square, NnueTransform transform) {
    const int colour = (code & 1) ? sideWhite : sideBlack;
    const int oriented =
        (view == sideWhite ? square64[square] : square64[square] ^ 56) ^ ((transform & 1) * 7);
    return (transform >> 1) * nnueInputs + ((colour == view ? 0 : 6) + kindOf(code)) * 64 +
           oriented;
}

std::string nnueShape() {
    std::string text = std::to_string(nnueInputs) + "x" + std::to_string(nnueHidden) + ", ";
    if (nnue.mirrors) text += std::to_string(nnue.royalBuckets) + " royal buckets (mirrored), ";
    return text + std::to_string(nnue.buckets) + " output buckets";
}

namespace {

// View's sums of acc from nothing, read as acc.transform[view] says: the
// bias and a feature weight for each piece of p.
void refreshView(NnueAccumulator& acc, const Position& p, int view) {
    const std::int16_t* rows[maxPieces];
    const NnueTransform t = acc.transform[view];
    int count = 0;
    for (int i = 1; i <= p.pieceCount; ++i) {
        const Square sq = p.pieceList[i];
        if (sq == 0) continue;
        rows[count++] = nnue.featureWeights[nnueFeature(view, p.board[sq].type, sq, t)];
    }
    combine(acc.values[view], nnue.featureBias, rows, count, nullptr, 0);
    acc.pieces = count;
}

// View's sums of child: parent's with the changes of a move (at most two
// pieces put on and two taken off), both read as parent's transform says.
void applyView(const NnueAccumulator& parent, NnueAccumulator& child, const MoveChanges& changes,
               int view) {
    const std::int16_t* add[3] = {};
    const std::int16_t* remove[3] = {};
    const NnueTransform t = parent.transform[view];
    int added = 0, removed = 0;
    for (int k = 0; k < changes.count; ++k) {
        const PieceChange& c = changes.entry[k];
        if (c.from) remove[removed++] = nnue.featureWeights[nnueFeature(view, c.code, c.from, t)];
        if (c.to) add[added++] = nnue.featureWeights[nnueFeature(view, c.code, c.to, t)];
    }
    combine(child.values[view], parent.values[view], add, added, remove, removed);
}

}  // namespace

void nnueRefresh(NnueAccumulator& acc, const Position& p) {
    for (int view = 0; view < 2; ++view) {
        acc.transform[view] = nnueViewTransform(p, view);
        refreshView(acc, p, view);
    }
}

void nnueApply(const NnueAccumulator& parent, NnueAccumulator& child, const MoveChanges& changes) {
    for (int view = 0; view < 2; ++view) applyView(parent, child, changes, view);
    child.pieces = nnuePiecesAfter(parent.pieces, changes);
    child.transform[0] = parent.transform[0];
    child.transform[1] = parent.transform[1];
}

namespace {
// One change of a single piece on acc itself, both views.
void changePiece(NnueAccumulator& acc, int code, Square from, Square to) {
    MoveChanges changes{};
    changes.entry[0] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(from),
                        static_cast<std::uint8_t>(to), 0};
    changes.count = 1;
    nnueApply(acc, acc, changes);
}
}  // namespace

void nnueAddPiece(NnueAccumulator& acc, int code, Square square) {
    changePiece(acc, code, 0, square);
}

void nnueRemovePiece(NnueAccumulator& acc, int code, Square square) {
    changePiece(acc, code, square, 0);
}

void nnueMovePiece(NnueAccumulator& acc, int code, Square from, Square to) {
    changePiece(acc, code, from, to);
}

int nnueEvaluate(const NnueAccumulator& acc, int side) {
    if (nnue.buckets == 0) return 0;
    int bucket = (acc.pieces - 2) * nnue.buckets / 31;
    bucket = bucket < 0 ? 0 : bucket >= nnue.buckets ? nnue.buckets - 1 : bucket;
    const std::int16_t* own = acc.values[side];
    const std::int16_t* other = acc.values[side ^ 1];
    const std::int16_t* weights = nnue.outputWeights[bucket];
#if TARN_NNUE_X86
    const std::int32_t sum =
        avx2 ? outputAvx2(own, other, weights) : outputPortable(own, other, weights);
#elif TARN_NNUE_SIMD128
    const std::int32_t sum = outputSimd128(own, other, weights);
#else
    const std::int32_t sum = outputPortable(own, other, weights);
#endif
    const std::int64_t total = static_cast<std::int64_t>(sum) + nnue.outputBias[bucket];
    return static_cast<int>(total * nnueScale / (nnueQA * nnueQB));
}

int nnueEvaluateFresh(const Position& p) {
    NnueAccumulator acc;
    nnueRefresh(acc, p);
    return nnueEvaluate(acc, p.side);
}

void nnueStackReset(NnueStack& stack, const Position& p) {
    nnueRefresh(stack.entries[0], p);
    stack.current[0][0] = stack.current[0][1] = true;
    stack.top = 0;
}

const NnueAccumulator& nnueTop(NnueStack& stack, const Position& p) {
    const int top = stack.top;
    NnueAccumulator& acc = stack.entries[top];
    // [view]: the nearest entry that holds view's sums read as the top's
    // transform says, or -1 when a change of transform lies between.
    int from[2];
    for (int view = 0; view < 2; ++view) {
        int i = top;
        while (!stack.current[i][view] && stack.entries[i].transform[view] == acc.transform[view])
            --i;
        from[view] =
            stack.current[i][view] && stack.entries[i].transform[view] == acc.transform[view] ? i
                                                                                              : -1;
    }
    // Most often both views are behind by the same moves: one pass for both.
    if (from[0] == from[1] && from[0] >= 0) {
        for (int i = from[0] + 1; i <= top; ++i) {
            applyView(stack.entries[i - 1], stack.entries[i], stack.changes[i], 0);
            applyView(stack.entries[i - 1], stack.entries[i], stack.changes[i], 1);
            stack.current[i][0] = stack.current[i][1] = true;
        }
        return acc;
    }
    for (int view = 0; view < 2; ++view) {
        if (from[view] < 0) {
            refreshView(acc, p, view);
            stack.current[top][view] = true;
            continue;
        }
        for (int i = from[view] + 1; i <= top; ++i) {
            applyView(stack.entries[i - 1], stack.entries[i], stack.changes[i], view);
            stack.current[i][view] = true;
        }
    }
    return acc;
}

void nnueInit() {
    avx2Available = detectAvx2();
    avx2 = avx2Available;
    std::string error;
    nnueLoadMemory(nnueDefaultData(), nnueDefaultSize(), error);
}

bool nnueAvx2Available() { return avx2Available; }

bool nnueUseAvx2(bool on) {
    avx2 = on && avx2Available;
    return avx2;
}
