// strong/nnue.h: the learnt evaluation, a small efficiently updatable network.
//
// Inputs: the 768 piece-square features of each side's view (own or enemy
// piece, its kind, its square; Black's view mirrors the board top to
// bottom), and in a file of version 2 one set of them for each royal bucket:
// the view's own royal piece's square picks the set, and a view whose royal
// piece stands on files e-h, its side without castling rights, reads the
// board mirrored left to right. Each view has an accumulator of nnueHidden
// sums (the feature weights of the pieces on the board plus a bias), kept
// up to date move by move. The output reads the side to move's accumulator
// and then the other's, each clipped to 0 .. 1 (and in a file of version 3
// that says so, then squared), through the weights of an output bucket
// chosen by the number of pieces on the board: (pieces - 2) * buckets / 31.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/position.h"
#include "board/tables.h"

constexpr int nnueInputs = 768;    // of one royal bucket: 2 (own, enemy) x 6 kinds x 64 squares
constexpr int nnueHidden = 256;    // accumulator width of each view
constexpr int nnueMaxBuckets = 8;  // output buckets a file may have
constexpr int nnueMaxRoyalBuckets = 8;  // royal buckets a file may have
// Integer scales: an accumulator value of nnueQA is 1.0 (the clip's top),
// an output weight of nnueQB is 1.0; the output 1.0 is nnueScale centipawns.
constexpr int nnueQA = 255;
constexpr int nnueQB = 512;
constexpr int nnueScale = 400;
// Largest output weight a file may hold: so that no sum of the output
// overflows 32 bits (2 * nnueHidden * nnueQA * this < 2^31).
constexpr int nnueMaxOutputWeight = 4096;

// The activation of the accumulator's values before the output.
enum class NnueActivation : std::uint32_t {
    clipped = 0,         // clamp(x, 0, QA): the output's sum is at scale QA * QB
    squaredClipped = 1,  // clamp(x, 0, QA)^2: at scale QA * QA * QB, divided by QA once
};
// The squared activation's output weights: an output weight of
// nnueQBSquared is 1.0, and the absolute values of one bucket's weights add
// up to at most nnueMaxOutputSumSquared, so that the sum of squares times
// weights stays within 32 bits (nnueMaxOutputSumSquared * nnueQA * nnueQA
// < 2^31) whatever the accumulators.
constexpr int nnueQBSquared = 256;
constexpr std::int32_t nnueMaxOutputSumSquared = 2147483647 / (nnueQA * nnueQA);  // 33025

// The network file, little-endian: a 44-byte header
//   char[8] "TarnNNUE", u32 version (1, 2 or 3), u32 inputs (768 x royal
//   buckets), u32 hidden, u32 buckets, u32 QA, u32 QB (nnueQB, or
//   nnueQBSquared for the squared activation), u32 scale,
//   u64 checksum: FNV-1a (64 bits) of every byte after the header
// then, in version 3 only,
//   u32 activation (an NnueActivation), u32 mirrors (0 or 1: whether a view
//   may read the board mirrored; 0 needs one royal bucket)
// then, in versions 2 and 3,
//   u8 royalBucket[64]: the royal bucket by the square of the view's own
//   royal piece as the view reads the board (a1 = 0, file + 8 * rank, rank
//   1 the view's own; after the mirroring), each below inputs / 768
// then the weights
//   i16 featureWeights[inputs][hidden], i16 featureBias[hidden],
//   i16 outputWeights[buckets][2 * hidden], i32 outputBias[buckets].
// Version 1 has one royal bucket, no mirroring and the clipped activation;
// version 2 mirrors and has the clipped activation.
constexpr std::uint32_t nnueVersionPlain = 1;
constexpr std::uint32_t nnueVersionRoyal = 2;
constexpr std::uint32_t nnueVersionActivation = 3;
constexpr int nnueHeaderSize = 44;
// The size of a file of version, royal buckets and output buckets, and the
// largest a network of this engine's shape can have: no longer file is read.
constexpr std::size_t nnueFileSize(std::uint32_t version, int royalBuckets, int buckets) {
    return nnueHeaderSize + (version == nnueVersionActivation ? 8 : 0) +
           (version == nnueVersionPlain ? 0 : 64) +
           2 * static_cast<std::size_t>(royalBuckets) * nnueInputs * nnueHidden + 2 * nnueHidden +
           static_cast<std::size_t>(buckets) * (2 * 2 * nnueHidden + 4);
}
constexpr std::size_t nnueMaxFileSize =
    nnueFileSize(nnueVersionActivation, nnueMaxRoyalBuckets, nnueMaxBuckets);

struct alignas(64) NnueNetwork {
    std::int16_t featureWeights[nnueMaxRoyalBuckets * nnueInputs][nnueHidden];
    std::int16_t featureBias[nnueHidden];
    std::int16_t outputWeights[nnueMaxBuckets][2 * nnueHidden];  // side to move's half first
    std::int32_t outputBias[nnueMaxBuckets];
    int buckets;                // output buckets in use, 0 = no network loaded
    int royalBuckets;           // feature sets in use (1 in version 1)
    bool mirrors;               // version 2 (3 by its field): a view may read the board mirrored
    NnueActivation activation;  // clipped but in a version 3 file that says otherwise
    bool outputSmall[nnueMaxBuckets];  // squared: the bucket's weights all within 128
    std::uint8_t royalBucket[64];      // the map of versions 2 and 3 (all 0 in version 1)
    std::uint64_t checksum;            // the file's, which names the network
};

// The network in use, read by every searcher. Written only by nnueLoadMemory
// and nnueLoadFile (nnueInit loads the default), which replace it whole or
// not at all, and only while no search runs.
extern NnueNetwork nnue;

// Reads a network file's bytes. On success the network replaces nnue and
// the result is true; otherwise nnue stays as it was and error says what is
// wrong (short, not a network, version, shape, activation, scales,
// checksum, weights).
bool nnueLoadMemory(const unsigned char* data, std::size_t size, std::string& error);
// The same from a file, read only when it is a regular file of at most
// nnueMaxFileSize bytes (a directory, device, pipe or longer file is
// refused unread, without waiting); error says why not (the caller names
// the file).
bool nnueLoadFile(const char* path, std::string& error);
// The default network's file as it lies in the binary (nets/default.nnue).
const unsigned char* nnueDefaultData();
std::size_t nnueDefaultSize();
// The checksum of a file's weights: 64-bit FNV-1a of size bytes.
std::uint64_t nnueChecksum(const unsigned char* data, std::size_t size);

// How view reads the board: its royal bucket times 2, plus 1 when mirrored
// left to right. Version 1: always 0.
using NnueTransform = std::uint8_t;
inline NnueTransform nnueViewTransform(const Position& p, int view) {
    if (!nnue.mirrors) return 0;
    const int square = square64[p.kingSquare[view]];
    const int oriented = view == sideWhite ? square : square ^ 56;
    const int rights = view == sideWhite ? 8 | 4 : 2 | 1;
    const bool mirror = (oriented & 4) && !(p.castleFlags & rights);
    return static_cast<NnueTransform>(nnue.royalBucket[mirror ? oriented ^ 7 : oriented] * 2 +
                                      mirror);
}

// Both views' sums of one position; values[side] is side's view (1 white,
// 0 black), read as transform[side] says.
struct alignas(32) NnueAccumulator {
    std::int16_t values[2][nnueHidden];
    int pieces;  // pieces on the board, which picks the output bucket
    NnueTransform transform[2];
};

// The feature of a piece (code) on a mailbox square from view's side read
// as transform says.
int nnueFeature(int view, int code, Square square, NnueTransform transform);
// The network's shape in words, e.g. "768x256, 4 output buckets" (", squared
// clipped ReLU" after it for that activation).
std::string nnueShape();

// The pieces on the board after a move's changes, from those before.
inline int nnuePiecesAfter(int pieces, const MoveChanges& changes) {
    for (int k = 0; k < changes.count; ++k)
        pieces += (changes.entry[k].to != 0) - (changes.entry[k].from != 0);
    return pieces;
}

// acc from nothing: the bias and a feature weight for each piece of p.
void nnueRefresh(NnueAccumulator& acc, const Position& p);

// child = parent with the changes of a move (as makeMove recorded them,
// board/board.h), both views; the move must leave the views' transforms as
// they are (it moves no royal piece to another royal bucket or wing).
void nnueApply(const NnueAccumulator& parent, NnueAccumulator& child, const MoveChanges& changes);
// The changes of single pieces on acc itself, both views (no royal piece's).
void nnueAddPiece(NnueAccumulator& acc, int code, Square square);
void nnueRemovePiece(NnueAccumulator& acc, int code, Square square);
void nnueMovePiece(NnueAccumulator& acc, int code, Square from, Square to);

// The network's score of a position with accumulator acc and side to move,
// in centipawns from that side's view.
int nnueEvaluate(const NnueAccumulator& acc, int side);
// The same of p from nothing (a refresh): for checks and tools.
int nnueEvaluateFresh(const Position& p);

// A searcher's accumulators along its search path: entry top is the
// position on the board. Push after making a move, pop after taking it
// back; a null move changes no piece and leaves the stack as it is. A push
// only copies the move's changes from the board's undo record: each view's
// sums are brought up to date when the position is evaluated, so that a
// move taken back unevaluated (illegal, cut off) costs no update. The two
// views are kept apart: one is refreshed from the position when its
// transform changed since the entry that holds its sums (its royal piece
// changed bucket or wing, or its side lost its castling rights) while the
// other is updated from the entry below.
constexpr int nnueStackSize = 256;
struct NnueStack {
    NnueAccumulator entries[nnueStackSize];  // entries[i].pieces and .transform always set
    MoveChanges changes[nnueStackSize];      // [i]: from entry i - 1 to entry i
    bool current[nnueStackSize][2];          // [i][view]: entry i holds view's sums (always [0])
    int top;
};
// entries[0] from p; top 0.
void nnueStackReset(NnueStack& stack, const Position& p);
// The entry of the move b has just made (its last undo record). Requires
// top + 1 < nnueStackSize.
inline void nnuePush(NnueStack& stack, const Board& b) {
    const MoveChanges& changes = b.history[b.pos.histTop - 1].changes;
    const int parentPieces = stack.entries[stack.top].pieces;
    ++stack.top;
    stack.changes[stack.top] = changes;
    stack.entries[stack.top].pieces = nnuePiecesAfter(parentPieces, changes);
    stack.entries[stack.top].transform[0] = nnueViewTransform(b.pos, 0);
    stack.entries[stack.top].transform[1] = nnueViewTransform(b.pos, 1);
    stack.current[stack.top][0] = stack.current[stack.top][1] = false;
}
inline void nnuePop(NnueStack& stack) { --stack.top; }
// The top entry, each view's sums brought up to date from the nearest entry
// below that holds them; p is the position of the top entry.
const NnueAccumulator& nnueTop(NnueStack& stack, const Position& p);
inline int nnueEvaluate(NnueStack& stack, const Position& p) {
    return nnueEvaluate(nnueTop(stack, p), p.side);
}

// The vector path: AVX2 where the processor has it, else the portable one.
// nnueInit (at start-up) chooses, and loads the default network; tests and
// benchmarks may force the portable path.
void nnueInit();
bool nnueAvx2Available();
// Uses AVX2 when on is true and the processor has it; returns whether it does.
bool nnueUseAvx2(bool on);
