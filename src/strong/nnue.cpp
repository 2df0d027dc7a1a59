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
// Both macros are defined as 0 or 1 on either branch, so the code below tests them with #if rather
// than #ifdef.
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

// nnueLoadMemory copies the 16-bit weights and 32-bit biases with memcpy and swaps no bytes, so a
// big-endian build would read wrong numbers. The header fields, read byte by byte, would not need
// this.
static_assert(std::endian::native == std::endian::little, "the network file is read as it lies");
// The AVX2 loops step by 16 and the SIMD128 ones by 8 with no loop for a remainder; another size
// would make the last step read and write past the arrays.
static_assert(nnueHidden % 16 == 0, "the vector path works in 16 lanes");
// Worst case of the clipped output: all 2 * nnueHidden inputs at QA, each with the largest weight
// the loader accepts. The kernels sum in 32 bits and rely on this.
static_assert(2LL * nnueHidden * nnueQA * nnueMaxOutputWeight < (1LL << 31));
// Worst case of the squared output: the absolute weights of a bucket add up to at most
// nnueMaxOutputSumSquared, and each is multiplied by at most QA * QA. It bounds the partial sums
// too, whatever the order of adding.
static_assert(1LL * nnueMaxOutputSumSquared * nnueQA * nnueQA < (1LL << 31));
// The squared activation's vector paths multiply a clipped value by a
// weight in 16 bits where the bucket's weights are all within
// nnueSquaredSmallWeight; elsewhere they split each weight into 128 * high +
// low, low in -64 .. 63: a clipped value times either part fits 16 bits,
// and the sums of squares times low (or high) parts stay within 32 bits.
constexpr int nnueSquaredSmallWeight = 128;
// This holds QA to 255 at most: 255 * 128 = 32640 still fits a signed 16-bit lane, 256 * 128 =
// 32768 does not.
static_assert(nnueQA * nnueSquaredSmallWeight < (1 << 15));
// The second half bounds the high part: after rounding, the largest accepted weight must give at
// most 64, so that a clipped value times it passes the same 16-bit limit as the low part.
static_assert(nnueQA * 64 < (1 << 15) && (nnueMaxOutputWeight + 64) / 128 <= 64);
// Each of the two split sums is kept in 32-bit lanes; this covers all inputs at QA with every part
// at 64 in size.
static_assert(2LL * nnueHidden * nnueQA * nnueQA * 64 < (1LL << 31));

// The network in use, replaced as a whole by a successful nnueLoadMemory and read without a lock
// by the functions below. Loading must therefore not overlap an evaluation, and accumulators
// computed before a load hold sums of the old weights and need a refresh.
NnueNetwork nnue;

namespace {

// Spelled as single characters so that the array has exactly 8 bytes; a string literal would add a
// terminating zero, and sizeof is the length compared in the file.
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
        // The block is copied before anything is written, so out may be the same array as base.
        // changePiece depends on that when it updates an accumulator in place.
        std::memcpy(sum, base + b, sizeof sum);
        // Sums wrap modulo 65536, so the order of adding and removing does not change the result:
        // 32000 + 1000 wraps to -32536, and taking 500 off wraps back to 32500. Only the final sum
        // has to fit 16 bits.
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
        // A bucket's weights lie in two halves: the first nnueHidden belong to the side to move's
        // view, the rest to the opponent's. Swapping own and other therefore gives a different
        // result, not merely the opposite sign.
        sum += a * weights[i] + b * weights[nnueHidden + i];
    }
    return sum;
}

// The squared activation's sum: each clipped value squared times its weight
// (within 32 bits by the load's check of the weights' absolute sum).
[[maybe_unused]] std::int32_t outputSquaredPortable(const std::int16_t* own,
                                                    const std::int16_t* other,
                                                    const std::int16_t* weights) {
    std::int32_t sum = 0;
    for (int i = 0; i < nnueHidden; ++i) {
        const int a = own[i] < 0 ? 0 : own[i] > nnueQA ? nnueQA : own[i];
        const int b = other[i] < 0 ? 0 : other[i] > nnueQA ? nnueQA : other[i];
        sum += a * a * weights[i] + b * b * weights[nnueHidden + i];
    }
    return sum;
}

// The sum of squares times weights from the vector paths' two sums: those
// of the weights' high parts (times 128) and of their low parts. The whole
// fits 32 bits (the load's check); the parts' combination is made in 64.
[[maybe_unused]] std::int32_t joinSquared(std::int32_t high, std::int32_t low) {
    // The high sum times 128 can leave 32 bits by itself even when adding the low sum brings the
    // total back into range, hence the wider type until the final cast.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(high) * 128 + low);
}

// 2. The AVX2 kernels: the same sums, 16 lanes at a time. Every load and
// store is unaligned, so that no caller's alignment matters.
#if TARN_NNUE_X86
__attribute__((target("avx2"))) void combineAvx2(std::int16_t* out, const std::int16_t* base,
                                                 const std::int16_t* const* add, int addCount,
                                                 const std::int16_t* const* remove,
                                                 int removeCount) {
    for (int i = 0; i < nnueHidden; i += 16) {
        // The running sum of these 16 lanes stays in one register until the store, so here too out
        // may equal base. The 16-bit additions wrap just as the portable ones do.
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

// The target attribute lets these functions use AVX2 in a build whose baseline lacks it. They must
// be reached only when the flag avx2 is set, since a processor without the instructions would
// fault on them.
__attribute__((target("avx2"))) inline __m256i loadAvx2(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 16 values clipped to 0 .. QA.
__attribute__((target("avx2"))) inline __m256i clipAvx2(const std::int16_t* p) {
    return _mm256_min_epi16(_mm256_max_epi16(loadAvx2(p), _mm256_setzero_si256()),
                            _mm256_set1_epi16(nnueQA));
}

// The sum of 8 lanes of 32 bits.
__attribute__((target("avx2"))) inline std::int32_t addLanesAvx2(__m256i sum) {
    // Halves the lanes three times: the upper 128 bits onto the lower, then the 64-bit halves
    // swapped, then neighbours swapped. Lanes 1 to 8 become 6, 8, 10, 12, then 16, 20, 16, 20,
    // then 36 in each lane, of which the lowest is returned.
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

__attribute__((target("avx2"))) std::int32_t outputAvx2(const std::int16_t* own,
                                                        const std::int16_t* other,
                                                        const std::int16_t* weights) {
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < nnueHidden; i += 16) {
        // madd multiplies 16-bit lanes into 32-bit products and adds neighbouring pairs, so
        // nothing is cut to 16 bits and 16 inputs end in 8 lanes of sums.
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(clipAvx2(own + i), loadAvx2(weights + i)));
        sum = _mm256_add_epi32(
            sum, _mm256_madd_epi16(clipAvx2(other + i), loadAvx2(weights + nnueHidden + i)));
    }
    return addLanesAvx2(sum);
}

// The squared activation with a bucket's weights all within
// nnueSquaredSmallWeight: a clipped value a times its weight, then times a
// again and added in pairs (madd).
__attribute__((target("avx2"))) std::int32_t outputSquaredAvx2(const std::int16_t* own,
                                                               const std::int16_t* other,
                                                               const std::int16_t* weights) {
    __m256i sum = _mm256_setzero_si256();
    for (int side = 0; side < 2; ++side) {
        const std::int16_t* values = side == 0 ? own : other;
        const std::int16_t* w = weights + side * nnueHidden;
        for (int i = 0; i < nnueHidden; i += 16) {
            const __m256i a = clipAvx2(values + i);
            // mullo keeps only the low 16 bits of a product, which is exact here because the
            // weight is at most 128 in size. With a = 200 and a weight of -100 the lane holds
            // -20000, and madd then makes it -4000000 in 32 bits.
            sum =
                _mm256_add_epi32(sum, _mm256_madd_epi16(a, _mm256_mullo_epi16(a, loadAvx2(w + i))));
        }
    }
    return addLanesAvx2(sum);
}

// The same with any weights: a times a weight's part, then times a again,
// for the high and the low parts.
__attribute__((target("avx2"))) std::int32_t outputSquaredSplitAvx2(const std::int16_t* own,
                                                                    const std::int16_t* other,
                                                                    const std::int16_t* weights) {
    __m256i high = _mm256_setzero_si256(), low = high;
    const __m256i half = _mm256_set1_epi16(64);
    for (int side = 0; side < 2; ++side) {
        const std::int16_t* values = side == 0 ? own : other;
        const std::int16_t* w = weights + side * nnueHidden;
        for (int i = 0; i < nnueHidden; i += 16) {
            const __m256i a = clipAvx2(values + i);
            const __m256i wv = loadAvx2(w + i);
            // Adding 64 before the arithmetic shift rounds to the nearest multiple of 128, which
            // keeps the low part in -64 .. 63. A weight of 300 gives high 2 and low 44; -100 gives
            // high -1 and low 28, and -1 * 128 + 28 is -100 again. A shift that did not keep the
            // sign would break negative weights.
            const __m256i wh = _mm256_srai_epi16(_mm256_add_epi16(wv, half), 7);
            const __m256i wl = _mm256_sub_epi16(wv, _mm256_slli_epi16(wh, 7));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(a, _mm256_mullo_epi16(a, wh)));
            low = _mm256_add_epi32(low, _mm256_madd_epi16(a, _mm256_mullo_epi16(a, wl)));
        }
    }
    return joinSquared(addLanesAvx2(high), addLanesAvx2(low));
}

bool detectAvx2() {
    // Fills in the processor data that __builtin_cpu_supports reads, so detection also works if it
    // is called before static constructors have run.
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
        // As in the other kernels, the sum is complete in v before it is stored, so out may equal
        // base.
        v128_t v = wasm_v128_load(base + i);
        for (int k = 0; k < addCount; ++k) v = wasm_i16x8_add(v, wasm_v128_load(add[k] + i));
        for (int k = 0; k < removeCount; ++k) v = wasm_i16x8_sub(v, wasm_v128_load(remove[k] + i));
        wasm_v128_store(out + i, v);
    }
}

// 8 values clipped to 0 .. QA; the sum of 4 lanes of 32 bits.
inline v128_t clipSimd128(const std::int16_t* p) {
    return wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(p), wasm_i16x8_splat(0)),
                          wasm_i16x8_splat(nnueQA));
}

inline std::int32_t addLanesSimd128(v128_t sum) {
    return wasm_i32x4_extract_lane(sum, 0) + wasm_i32x4_extract_lane(sum, 1) +
           wasm_i32x4_extract_lane(sum, 2) + wasm_i32x4_extract_lane(sum, 3);
}

std::int32_t outputSimd128(const std::int16_t* own, const std::int16_t* other,
                           const std::int16_t* weights) {
    v128_t sum = wasm_i32x4_splat(0);
    for (int i = 0; i < nnueHidden; i += 8) {
        // The dot product is the counterpart of AVX2's madd: eight 16-bit products, added in pairs
        // into four 32-bit lanes.
        sum = wasm_i32x4_add(
            sum, wasm_i32x4_dot_i16x8(clipSimd128(own + i), wasm_v128_load(weights + i)));
        sum = wasm_i32x4_add(sum, wasm_i32x4_dot_i16x8(clipSimd128(other + i),
                                                       wasm_v128_load(weights + nnueHidden + i)));
    }
    return addLanesSimd128(sum);
}

// The squared activation, as outputSquaredAvx2 and outputSquaredSplitAvx2
// do it.
std::int32_t outputSquaredSimd128(const std::int16_t* own, const std::int16_t* other,
                                  const std::int16_t* weights) {
    v128_t sum = wasm_i32x4_splat(0);
    for (int side = 0; side < 2; ++side) {
        const std::int16_t* values = side == 0 ? own : other;
        const std::int16_t* w = weights + side * nnueHidden;
        for (int i = 0; i < nnueHidden; i += 8) {
            const v128_t a = clipSimd128(values + i);
            // The inner 16-bit product is exact only for weights within nnueSquaredSmallWeight;
            // outputSum must send other buckets to the split kernel.
            sum = wasm_i32x4_add(sum,
                                 wasm_i32x4_dot_i16x8(a, wasm_i16x8_mul(a, wasm_v128_load(w + i))));
        }
    }
    return addLanesSimd128(sum);
}

std::int32_t outputSquaredSplitSimd128(const std::int16_t* own, const std::int16_t* other,
                                       const std::int16_t* weights) {
    v128_t high = wasm_i32x4_splat(0), low = high;
    const v128_t half = wasm_i16x8_splat(64);
    for (int side = 0; side < 2; ++side) {
        const std::int16_t* values = side == 0 ? own : other;
        const std::int16_t* w = weights + side * nnueHidden;
        for (int i = 0; i < nnueHidden; i += 8) {
            const v128_t a = clipSimd128(values + i);
            const v128_t wv = wasm_v128_load(w + i);
            // The i16x8 shift is the signed one, as needed for negative weights; the split gives
            // the same parts as in outputSquaredSplitAvx2.
            const v128_t wh = wasm_i16x8_shr(wasm_i16x8_add(wv, half), 7);
            const v128_t wl = wasm_i16x8_sub(wv, wasm_i16x8_shl(wh, 7));
            high = wasm_i32x4_add(high, wasm_i32x4_dot_i16x8(a, wasm_i16x8_mul(a, wh)));
            low = wasm_i32x4_add(low, wasm_i32x4_dot_i16x8(a, wasm_i16x8_mul(a, wl)));
        }
    }
    return joinSquared(addLanesSimd128(high), addLanesSimd128(low));
}
#endif

// Whether the processor has AVX2, and the path in use: written by nnueInit
// (and the path by nnueUseAvx2) alone.
bool avx2Available = false;
// combine and outputSum test this at each call. The kernels give identical sums and share one
// plain layout of values, so accumulators built by one path stay valid after a switch to the
// other.
bool avx2 = false;

void combine(std::int16_t* out, const std::int16_t* base, const std::int16_t* const* add,
             int addCount, const std::int16_t* const* remove, int removeCount) {
#if TARN_NNUE_X86
    // On an x86 processor without AVX2 control falls through to the portable kernel. A SIMD128
    // build returns from its own branch instead.
    if (avx2) return combineAvx2(out, base, add, addCount, remove, removeCount);
#endif
#if TARN_NNUE_SIMD128
    return combineSimd128(out, base, add, addCount, remove, removeCount);
#endif
    combinePortable(out, base, add, addCount, remove, removeCount);
}

// The output's sum (before the bias) by the path in use, of the activation
// and, for the squared one, of weights all within nnueSquaredSmallWeight or
// not.
enum class OutputKind { clipped, squared, squaredSplit };
std::int32_t outputSum(const std::int16_t* own, const std::int16_t* other,
                       const std::int16_t* weights, OutputKind kind) {
    if (kind == OutputKind::clipped) {
#if TARN_NNUE_X86
        if (avx2) return outputAvx2(own, other, weights);
#endif
#if TARN_NNUE_SIMD128
        return outputSimd128(own, other, weights);
#endif
        return outputPortable(own, other, weights);
    }
#if TARN_NNUE_X86
    if (avx2)
        return kind == OutputKind::squared ? outputSquaredAvx2(own, other, weights)
                                           : outputSquaredSplitAvx2(own, other, weights);
#endif
#if TARN_NNUE_SIMD128
    return kind == OutputKind::squared ? outputSquaredSimd128(own, other, weights)
                                       : outputSquaredSplitSimd128(own, other, weights);
#endif
    // One portable kernel serves both squared kinds, because it multiplies in 32 bits and has no
    // 16-bit step that large weights could overflow.
    return outputSquaredPortable(own, other, weights);
}

// 3. Reading a file.

std::uint32_t readU32(const unsigned char* p) {
    // The bytes are put together least significant first, so p needs no alignment. The top byte is
    // made unsigned before its shift, because a value of 128 or more shifted by 24 would not fit a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::uint64_t nnueChecksum(const unsigned char* data, std::size_t size) {
    // This is the 64-bit FNV-1a hash: each byte is XORed in, then the state is multiplied modulo
    // 2^64. It detects accidental damage to a file; empty data gives the starting value.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

// Checks the file in stages, each one making the next one's reads safe in bounds: length, header,
// exact size, checksum, then the values. On failure it returns false with the reason in error and
// leaves nnue as it was; on success it replaces nnue and clears error.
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
    if (version != nnueVersionPlain && version != nnueVersionRoyal &&
        version != nnueVersionActivation) {
        error = "version " + std::to_string(version) + ", this engine reads versions " +
                std::to_string(nnueVersionPlain) + " to " + std::to_string(nnueVersionActivation);
        return false;
    }
    const bool mapped = version != nnueVersionPlain;
    const std::uint32_t inputs = readU32(data + 12), hidden = readU32(data + 16),
                        buckets = readU32(data + 20);
    // Each royal bucket has its own full set of nnueInputs features, so 1536 inputs mean 2
    // buckets. Zero inputs pass the remainder test below and are refused by the lower bound on
    // royalBuckets.
    const std::uint32_t royalBuckets = inputs / nnueInputs;
    const std::uint32_t maxRoyal = mapped ? nnueMaxRoyalBuckets : 1;
    // These bounds come before any size is computed: they keep the byte counts small and ensure
    // that the copies further down fit the fixed arrays of NnueNetwork.
    if (inputs % nnueInputs != 0 || royalBuckets < 1 || royalBuckets > maxRoyal ||
        hidden != nnueHidden || buckets < 1 || buckets > nnueMaxBuckets) {
        error =
            "shape " + std::to_string(inputs) + "x" + std::to_string(hidden) + " with " +
            std::to_string(buckets) + " output buckets, this engine reads " +
            (mapped ? std::to_string(nnueInputs) + " to " +
                          std::to_string(nnueInputs * nnueMaxRoyalBuckets) + " (768 a royal bucket)"
                    : std::to_string(nnueInputs)) +
            "x" + std::to_string(nnueHidden) + " with 1 to " + std::to_string(nnueMaxBuckets);
        return false;
    }
    // Version 3's field: the activation and whether the views mirror.
    NnueActivation activation = NnueActivation::clipped;
    // The plain format does not mirror and the royal one does; only the activation format states
    // it in a field of its own.
    bool mirrors = version == nnueVersionRoyal;
    if (version == nnueVersionActivation) {
        // The length test above covered just the common header, and the two fields read next lie
        // beyond it.
        if (size < static_cast<std::size_t>(nnueHeaderSize) + 8) {
            error = "short: " + std::to_string(size) + " bytes, a version 3 network's header " +
                    "and activation alone have " + std::to_string(nnueHeaderSize + 8);
            return false;
        }
        const std::uint32_t code = readU32(data + nnueHeaderSize),
                            mirroring = readU32(data + nnueHeaderSize + 4);
        // The code is checked before it is cast to the enum, so activation holds a known value.
        // Views that do not mirror are accepted only with a single royal bucket.
        if (code > static_cast<std::uint32_t>(NnueActivation::squaredClipped) || mirroring > 1 ||
            (mirroring == 0 && royalBuckets != 1)) {
            error = "activation " + std::to_string(code) + " with mirroring " +
                    std::to_string(mirroring) + " and " + std::to_string(royalBuckets) +
                    " royal buckets, this engine reads activations 0 (clipped) and 1 (squared "
                    "clipped), mirroring 0 (one royal bucket) or 1";
            return false;
        }
        activation = static_cast<NnueActivation>(code);
        mirrors = mirroring == 1;
    }
    const bool squared = activation == NnueActivation::squaredClipped;
    const std::uint32_t qa = readU32(data + 24), qb = readU32(data + 28),
                        scale = readU32(data + 32);
    // The scales in the file must equal the constants compiled in, because nnueEvaluate divides by
    // those constants and not by anything stored. The squared activation has an output weight
    // scale of its own.
    const int wantedQb = squared ? nnueQBSquared : nnueQB;
    if (qa != nnueQA || qb != static_cast<std::uint32_t>(wantedQb) || scale != nnueScale) {
        error = "scales " + std::to_string(qa) + "/" + std::to_string(qb) + "/" +
                std::to_string(scale) + ", this engine uses " + std::to_string(nnueQA) + "/" +
                std::to_string(wantedQb) + "/" + std::to_string(nnueScale) +
                (squared ? " with the squared activation" : "");
        return false;
    }
    // 2. The size its shape needs, and the checksum of the weights.
    const std::size_t fieldBytes = version == nnueVersionActivation ? 8 : 0;
    // The map has one byte for each of the 64 squares, naming its royal bucket; the plain format
    // has none.
    const std::size_t mapBytes = mapped ? 64 : 0;
    const std::size_t featureBytes = sizeof(std::int16_t) * inputs * nnueHidden;
    const std::size_t biasBytes = sizeof(std::int16_t) * nnueHidden;
    const std::size_t outputBytes = sizeof(std::int16_t) * buckets * 2 * nnueHidden;
    const std::size_t outputBiasBytes = sizeof(std::int32_t) * buckets;
    // For the default shape of 768 inputs, 256 hidden sums and 4 buckets: 44 header bytes, 393216
    // of feature weights, 512 of feature biases, 4096 of output weights and 16 of output biases
    // make 397884.
    const std::size_t needed =
        nnueFileSize(version, static_cast<int>(royalBuckets), static_cast<int>(buckets));
    static_assert(nnueFileSize(nnueVersionPlain, 1, 4) == 397884, "the default network's shape");
    // The size must match exactly, so the checksum and the copies below stay inside the data and
    // nothing may trail the last bias.
    if (size != needed) {
        error = (size < needed ? "short: " : "too long: ") + std::to_string(size) +
                " bytes, its shape needs " + std::to_string(needed);
        return false;
    }
    std::uint64_t stored = 0;
    // The stored checksum is eight bytes, least significant first, at the end of the header. It
    // covers everything after the header but not the header itself, whose fields are checked one
    // by one above.
    for (int i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(data[36 + i]) << (8 * i);
    if (nnueChecksum(data + nnueHeaderSize, size - nnueHeaderSize) != stored) {
        error = "checksum mismatch: the weights are corrupt";
        return false;
    }

    // 3. The weights, into a network of its own until all are read.
    auto net = std::make_unique<NnueNetwork>();
    const unsigned char* p = data + nnueHeaderSize + fieldBytes;
    std::memcpy(net->royalBucket, p, mapBytes);
    // A map entry selects a block of feature weights, so one at or above royalBuckets would point
    // past the rows the file supplied. With a plain file mapBytes is 0, the loop does nothing and
    // the map stays zero.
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
    // The compile-time bounds at the top assume this limit for each output weight, so a file that
    // breaks it must be refused before any kernel sees it.
    for (std::uint32_t b = 0; b < buckets; ++b)
        for (int i = 0; i < 2 * nnueHidden; ++i)
            if (net->outputWeights[b][i] > nnueMaxOutputWeight ||
                net->outputWeights[b][i] < -nnueMaxOutputWeight) {
                error = "output weight " + std::to_string(net->outputWeights[b][i]) +
                        " out of range (at most " + std::to_string(nnueMaxOutputWeight) +
                        " either way)";
                return false;
            }
    // For the squared activation only: adds up each bucket's absolute weights for the 32-bit bound
    // and notes whether all are small enough for the faster kernel. A single weight of 129 sends
    // its whole bucket to the split kernel; 128 still counts as small.
    for (std::uint32_t b = 0; squared && b < buckets; ++b) {
        std::int32_t total = 0;
        net->outputSmall[b] = true;
        for (int i = 0; i < 2 * nnueHidden; ++i) {
            const int magnitude =
                net->outputWeights[b][i] < 0 ? -net->outputWeights[b][i] : net->outputWeights[b][i];
            total += magnitude;
            net->outputSmall[b] = net->outputSmall[b] && magnitude <= nnueSquaredSmallWeight;
        }
        if (total > nnueMaxOutputSumSquared) {
            error = "output weights of bucket " + std::to_string(b) + " add up to " +
                    std::to_string(total) + " in absolute value, the squared activation allows " +
                    std::to_string(nnueMaxOutputSumSquared);
            return false;
        }
    }
    net->buckets = static_cast<int>(buckets);
    net->royalBuckets = static_cast<int>(royalBuckets);
    net->mirrors = mirrors;
    net->activation = activation;
    net->checksum = stored;
    // The only write to nnue in this function, made after the last check, so a refused file cannot
    // leave a mixture of two networks.
    nnue = *net;
    error.clear();
    return true;
}

// Reads the whole file into memory, up to nnueMaxFileSize, and passes it to nnueLoadMemory. The
// other outcomes set error and return false without touching nnue.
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

// Index of the feature weight row for a piece as view sees it. The transform's lowest bit mirrors
// the files and its other bits are the royal bucket; own pieces take the first six kinds, enemy
// ones the next six. For White's view, a White piece of kind 2 on square index 12 with bucket 1
// and mirroring: 12 ^ 7 = 11, so 768 + 2 * 64 + 11 = 907. The same piece in Black's colour adds 6
// * 64.
int nnueFeature(int view, int code, Square square, NnueTransform transform) {
    const int colour = (code & 1) ? sideWhite : sideBlack;
    // XOR with 56 flips the ranks for Black, so both sides see their own pieces from the same end
    // of the board; XOR with 7 then flips the files.
    const int oriented =
        (view == sideWhite ? square64[square] : square64[square] ^ 56) ^ ((transform & 1) * 7);
    return (transform >> 1) * nnueInputs + ((colour == view ? 0 : 6) + kindOf(code)) * 64 +
           oriented;
}

std::string nnueShape() {
    // The first number is the inputs of one royal bucket, not the file's total, which is that
    // times the number of royal buckets.
    std::string text = std::to_string(nnueInputs) + "x" + std::to_string(nnueHidden) + ", ";
    if (nnue.mirrors) text += std::to_string(nnue.royalBuckets) + " royal buckets (mirrored), ";
    text += std::to_string(nnue.buckets) + " output buckets";
    if (nnue.activation == NnueActivation::squaredClipped) text += ", squared clipped ReLU";
    return text;
}

namespace {

// View's sums of acc from nothing, read as acc.transform[view] says: the
// bias and a feature weight for each piece of p.
void refreshView(NnueAccumulator& acc, const Position& p, int view) {
    const std::int16_t* rows[maxPieces];
    const NnueTransform t = acc.transform[view];
    int count = 0;
    // The piece list starts at 1, and a square of 0 marks an entry with no piece on the board.
    // Such entries add no row and are left out of acc.pieces, from which nnueEvaluate picks its
    // output bucket.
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
    // A from of 0 means that a piece is only put on, a to of 0 that it is only taken off. A
    // capture is thus the mover's from and to plus the victim's from: one row added and two
    // removed.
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
        // The transform is stored first because refreshView reads it from acc.
        acc.transform[view] = nnueViewTransform(p, view);
        refreshView(acc, p, view);
    }
}

// Updates both views at once and keeps the parent's transforms. It is right only while the change
// leaves nnueViewTransform's answer the same for both views; otherwise nnueRefresh is needed.
// Parent and child may be the same object.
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
    // Updating in place works because each kernel reads a block of base before writing it, and the
    // piece count is taken from the parent only once, after both views are done.
    nnueApply(acc, acc, changes);
}
}  // namespace

// Square 0 stands for off the board, so this change has only a row to add. Like the two functions
// below, it does not recompute the transforms.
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
    // Without a network there are no buckets, and the clamp below would yield index -1.
    if (nnue.buckets == 0) return 0;
    // Spreads 2 to 32 pieces over the buckets. With 4 buckets, 2 to 9 pieces use bucket 0, 10 to
    // 17 bucket 1, 18 to 25 bucket 2 and 26 to 32 bucket 3. The clamp keeps other counts inside
    // the array: 33 pieces would give 4.
    int bucket = (acc.pieces - 2) * nnue.buckets / 31;
    bucket = bucket < 0 ? 0 : bucket >= nnue.buckets ? nnue.buckets - 1 : bucket;
    const std::int16_t* own = acc.values[side];
    const std::int16_t* other = acc.values[side ^ 1];
    const bool squared = nnue.activation == NnueActivation::squaredClipped;
    const OutputKind kind = !squared                   ? OutputKind::clipped
                            : nnue.outputSmall[bucket] ? OutputKind::squared
                                                       : OutputKind::squaredSplit;
    const std::int32_t sum = outputSum(own, other, nnue.outputWeights[bucket], kind);
    // The squares' scale QA * QA * QB brought to the bias's QA * QB first.
    const std::int64_t total =
        static_cast<std::int64_t>(squared ? sum / nnueQA : sum) + nnue.outputBias[bucket];
    // Removes the weights' scales and applies the output scale: a total of QA times the output
    // weight scale, which stands for 1.0, returns nnueScale. The product is made in 64 bits before
    // dividing, and the division rounds toward zero.
    return static_cast<int>(total * nnueScale / (nnueQA * (squared ? nnueQBSquared : nnueQB)));
}

// Builds the sums from the pieces alone, so it needs no stack and costs a full refresh at each
// call.
int nnueEvaluateFresh(const Position& p) {
    NnueAccumulator acc;
    nnueRefresh(acc, p);
    return nnueEvaluate(acc, p.side);
}

void nnueStackReset(NnueStack& stack, const Position& p) {
    nnueRefresh(stack.entries[0], p);
    // The bottom entry is current for both views, which is what ends the backward walk in nnueTop.
    stack.current[0][0] = stack.current[0][1] = true;
    stack.top = 0;
}

// Brings the top entry's sums up to date on demand, so positions never evaluated cost no sums.
// changes[i] leads from entry i - 1 to entry i, and p must be the position of the top entry, since
// a view without a usable ancestor is rebuilt from it.
const NnueAccumulator& nnueTop(NnueStack& stack, const Position& p) {
    const int top = stack.top;
    NnueAccumulator& acc = stack.entries[top];
    // [view]: the nearest entry that holds view's sums read as the top's
    // transform says, or -1 when a change of transform lies between.
    int from[2];
    for (int view = 0; view < 2; ++view) {
        int i = top;
        // Walks down while a view is out of date and its transform is the top's. With top 7, entry
        // 4 current and equal transforms it stops at 4, and 5 to 7 get updated. If the transform
        // changed on reaching entry 6, it stops at 5, whose sums use other rows, and the result is
        // -1.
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
            // The entries on the way are marked as well, so a later call from another branch above
            // them starts there and does not repeat the work.
            stack.current[i][0] = stack.current[i][1] = true;
        }
        return acc;
    }
    for (int view = 0; view < 2; ++view) {
        if (from[view] < 0) {
            refreshView(acc, p, view);
            // Only the top becomes current after a refresh; the entries beneath it were not
            // computed and keep their marks.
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

// Call before the first evaluation: it picks the kernels for this processor and loads the built-in
// network. Until then avx2 is false.
void nnueInit() {
    avx2Available = detectAvx2();
    avx2 = avx2Available;
    std::string error;
    nnueLoadMemory(nnueDefaultData(), nnueDefaultSize(), error);
}

bool nnueAvx2Available() { return avx2Available; }

// Returns the path really in use, so asking for AVX2 on a processor without it gives false. The
// flag is a plain variable, so switch only while no other thread is evaluating.
bool nnueUseAvx2(bool on) {
    avx2 = on && avx2Available;
    return avx2;
}
