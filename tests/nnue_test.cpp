// Tests of the learnt evaluation: accumulators kept move by move against a
// full refresh, the colour symmetry of the output, the engine's arithmetic
// against the trainer's, and the refusal of bad network files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "fen_helpers.h"
#include "shell/init.h"
#include "strong/nnue.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two exports of the trainer: of the clipped activation (version 1) and of
// the squared one (version 3); each with its scores in a .tsv beside it.
const std::string fixturePath = std::string(TARN_TEST_DATA) + "/nnue-fixture.nnue";
const std::string squaredFixturePath = std::string(TARN_TEST_DATA) + "/nnue-fixture-squared.nnue";

void putU32(Bytes& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The header's checksum made to match the weights again.
void seal(Bytes& b) {
    const std::uint64_t c = nnueChecksum(b.data() + nnueHeaderSize, b.size() - nnueHeaderSize);
    for (int i = 0; i < 8; ++i) b[36 + i] = static_cast<unsigned char>(c >> (8 * i));
}

// A network of seeded random weights with four output buckets: feature
// weights large enough that any feature wrongly kept changes the sums. With
// more than one royal bucket, a file of version 2 whose map changes the
// bucket with every step of file or rank (so that most moves of a royal
// piece change its view's bucket). Squared: a file of version 3 with the
// squared activation (mirrored with more than one royal bucket), its output
// weights small enough for the bound of their sum.
constexpr int randomBuckets = 4;
Bytes randomNetwork(unsigned long long seed, int royalBuckets = 1, bool squared = false) {
    const int buckets = randomBuckets;
    const bool royal = royalBuckets > 1;
    const int inputs = nnueInputs * royalBuckets;
    const std::size_t field = squared ? 8 : 0;
    const std::size_t map = royal || squared ? 64 : 0;
    const std::size_t weights =
        static_cast<std::size_t>(inputs) * nnueHidden + nnueHidden + buckets * 2 * nnueHidden;
    Bytes b(nnueHeaderSize + field + map + 2 * weights + 4 * buckets);
    std::memcpy(b.data(), "TarnNNUE", 8);
    const std::uint32_t header[] = {squared ? nnueVersionActivation
                                    : royal ? nnueVersionRoyal
                                            : nnueVersionPlain,
                                    static_cast<std::uint32_t>(inputs),
                                    nnueHidden,
                                    buckets,
                                    nnueQA,
                                    static_cast<std::uint32_t>(squared ? nnueQBSquared : nnueQB),
                                    nnueScale};
    for (int i = 0; i < 7; ++i) putU32(b, 8 + 4 * i, header[i]);
    if (squared) {
        putU32(b, nnueHeaderSize, static_cast<std::uint32_t>(NnueActivation::squaredClipped));
        putU32(b, nnueHeaderSize + 4, royal ? 1 : 0);
    }
    for (std::size_t sq = 0; royal && sq < map; ++sq)
        b[nnueHeaderSize + field + sq] =
            static_cast<unsigned char>((sq / 8 + sq % 8) % royalBuckets);
    const std::size_t at = nnueHeaderSize + field + map;
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&x] {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return static_cast<unsigned>((x * 2685821657736338717ull) >> 40);
    };
    for (std::size_t i = 0; i < weights; ++i) {
        const bool output = i >= static_cast<std::size_t>(inputs) * nnueHidden + nnueHidden;
        const int range = output ? (squared ? 60 : 1000) : 0;
        const int v = output ? static_cast<int>(next() % (2 * range + 1)) - range
                             : static_cast<int>(next() % 161) - 60;
        b[at + 2 * i] = static_cast<unsigned char>(v & 0xFF);
        b[at + 2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    }
    for (int k = 0; k < buckets; ++k)
        putU32(b, static_cast<int>(at + 2 * weights + 4 * k), next() % 20000);
    seal(b);
    return b;
}

void load(const Bytes& bytes) {
    std::string error;
    ASSERT_TRUE(nnueLoadMemory(bytes.data(), bytes.size(), error)) << error;
}

bool same(const NnueAccumulator& a, const NnueAccumulator& b) {
    return a.pieces == b.pieces && a.transform[0] == b.transform[0] &&
           a.transform[1] == b.transform[1] &&
           std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

int refreshedScore() {
    NnueAccumulator acc;
    nnueRefresh(acc, mainBoard.pos);
    return nnueEvaluate(acc, mainBoard.pos.side);
}

class Nnue : public testing::Test {
protected:
    void SetUp() override {
        static const bool built = [] {
            init();
            return true;
        }();
        (void)built;
    }
    void TearDown() override { nnueUseAvx2(true); }
    // The vector paths this processor can run: AVX2 (when it has it), portable.
    static std::vector<bool> paths() {
        return nnueAvx2Available() ? std::vector<bool>{true, false} : std::vector<bool>{false};
    }
};

// From every test position a random game of 80 plies; at each of its nodes
// every generated move (captures, promotions, castling, en passant among
// them) is made and pushed on the stack, and the new top must equal a
// refresh of the position; after the move is taken back and popped, and
// after a null move, the top must equal a refresh again. The game's own
// moves are pushed unevaluated, so each node's first evaluation brings a
// chain of entries up to date. With a network of one feature set and with
// one of royal buckets, where moves of a royal piece (and the loss of the
// last castling right, with the royal piece on files e-h) change how its
// view reads the board, and that view is refreshed while the other is
// updated.
TEST_F(Nnue, IncrementalAccumulatorsEqualAFullRefresh) {
    static NnueStack stack;
    const std::vector<std::string> fens = epdFens();
    ASSERT_GT(fens.size(), 50u);
    for (const int royalBuckets : {1, 4}) {
        load(randomNetwork(7, royalBuckets));
        for (bool avx2 : paths()) {
            nnueUseAvx2(avx2);
            std::uint64_t x = 99;
            long long checked = 0;
            int kinds[4] = {};    // captures, promotions, castlings, en passant seen
            int changed[2] = {};  // a view's transform changed: by a royal move, by rights alone
            for (const std::string& fen : fens) {
                ASSERT_TRUE(readFen(fen.c_str())) << fen;
                nnueStackReset(stack, mainBoard.pos);
                NnueAccumulator fresh;
                for (int ply = 0; ply < 80; ++ply) {
                    // Every generated move, those that leave the royal piece
                    // attacked too (the search makes them before it knows).
                    generateMoves();
                    const int list = listPly();
                    std::vector<Move> legal;
                    for (int i = firstIndex[list]; i < firstIndex[list + 1]; ++i) {
                        const Move m = moveStack[i].move;
                        kinds[0] += (m & flagCapture) != 0;
                        kinds[1] += (m & flagPromotion) != 0;
                        kinds[2] += (m & flagCastle) != 0;
                        kinds[3] += (m & flagEnPassant) != 0;
                        const NnueTransform before[2] = {nnueViewTransform(mainBoard.pos, 0),
                                                         nnueViewTransform(mainBoard.pos, 1)};
                        const int royal = mainBoard.pos.kingSquare[mainBoard.pos.side];
                        if (makeMove(mainBoard, m) == 0) legal.push_back(m);
                        nnuePush(stack, mainBoard);
                        for (int view = 0; view < 2; ++view)
                            if (nnueViewTransform(mainBoard.pos, view) != before[view])
                                ++changed[mainBoard.pos.kingSquare[1 - mainBoard.pos.side] == royal
                                              ? 1
                                              : 0];
                        nnueRefresh(fresh, mainBoard.pos);
                        ASSERT_TRUE(same(nnueTop(stack, mainBoard.pos), fresh))
                            << fen << " ply " << ply << " move " << std::hex << m;
                        ASSERT_EQ(nnueEvaluate(stack, mainBoard.pos),
                                  nnueEvaluate(fresh, mainBoard.pos.side));
                        unmakeMove(mainBoard);
                        nnuePop(stack);
                        ++checked;
                    }
                    if (legal.empty()) break;
                    nnueRefresh(fresh, mainBoard.pos);
                    ASSERT_TRUE(same(nnueTop(stack, mainBoard.pos), fresh))
                        << fen << " ply " << ply;
                    const int saved = makeNullMove(mainBoard);
                    ASSERT_EQ(nnueEvaluate(stack, mainBoard.pos), refreshedScore()) << fen;
                    unmakeNullMove(mainBoard, saved);
                    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                    const Move m = legal[x % legal.size()];
                    makeMove(mainBoard, m);
                    nnuePush(stack, mainBoard);
                }
            }
            EXPECT_GT(checked, 100000);
            for (int k : kinds) EXPECT_GT(k, 0) << "a kind of move never came up";
            if (royalBuckets > 1) {
                for (int c : changed) EXPECT_GT(c, 0) << "a change of transform never came up";
            }
        }
    }
}

// The single-piece changes agree with a refresh of the changed board.
TEST_F(Nnue, PieceChangesEqualARefresh) {
    load(randomNetwork(3));
    ASSERT_TRUE(readFen("r3k2r/pP6/8/8/8/8/6p1/R3K2R w KQkq - 0 1"));
    NnueAccumulator acc, fresh, start;
    nnueRefresh(start, mainBoard.pos);
    acc = start;
    const Square b7 = squareOf(1, 6), a8 = squareOf(0, 7), b8 = squareOf(1, 7);
    nnueMovePiece(acc, whitePawn, b7, b8);
    nnueRemovePiece(acc, blackRook, a8);
    nnueAddPiece(acc, blackRook, a8);
    nnueMovePiece(acc, whitePawn, b8, b7);
    EXPECT_TRUE(same(acc, start));
    nnueRemovePiece(acc, blackRook, a8);
    ASSERT_TRUE(readFen("4k2r/pP6/8/8/8/8/6p1/R3K2R w KQk - 0 1"));
    nnueRefresh(fresh, mainBoard.pos);
    EXPECT_TRUE(same(acc, fresh));
}

// A position and its colour-flipped twin (board turned, colours and side to
// move exchanged) score alike, with a trained network and a random one.
TEST_F(Nnue, ColourFlippedPositionScoresAlike) {
    std::vector<std::string> fens = epdFens();
    for (const Bytes& net : {readBytes(fixturePath), readBytes(squaredFixturePath),
                             randomNetwork(11), randomNetwork(11, 4), randomNetwork(11, 4, true)}) {
        load(net);
        for (const std::string& fen : fens) {
            ASSERT_TRUE(readFen(fen.c_str())) << fen;
            const int score = refreshedScore();
            const std::string flipped = mirrorFen(fen);
            ASSERT_TRUE(readFen(flipped.c_str())) << flipped;
            EXPECT_EQ(refreshedScore(), score) << fen << " / " << flipped;
        }
    }
}

// The fixture networks were exported by scripts/train_nnue.py, which wrote
// beside each FEN the exported network's score by the engine's arithmetic
// and its own model's score before quantisation: the engine must give the
// first exactly and the second within the quantisation's error, on every
// path and with either activation.
TEST_F(Nnue, EngineScoresEqualTheTrainers) {
    for (const std::string& path : {fixturePath, squaredFixturePath}) {
        SCOPED_TRACE(path);
        load(readBytes(path));
        std::ifstream in(path.substr(0, path.size() - 4) + "tsv");
        ASSERT_TRUE(in) << path;
        int rows = 0;
        for (bool avx2 : paths()) {
            nnueUseAvx2(avx2);
            in.clear();
            in.seekg(0);
            rows = 0;
            for (std::string line; std::getline(in, line);) {
                if (line.empty() || line[0] == '#') continue;
                const std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
                const std::string fen = line.substr(0, t1);
                const int exported = std::stoi(line.substr(t1 + 1, t2 - t1 - 1));
                const double model = std::stod(line.substr(t2 + 1));
                ASSERT_TRUE(readFen(fen.c_str())) << fen;
                const int score = refreshedScore();
                EXPECT_EQ(score, exported) << fen;
                EXPECT_NEAR(score, model, 8.0) << fen;
                ++rows;
            }
        }
        EXPECT_GE(rows, 20);
    }
}

// The squared activation's output on every path equals the sum worked out
// here in 64 bits, at the edges of its arithmetic: every value at the
// clip's top with one bucket's weights at the bound of their sum, either
// sign (the largest sums the 32 bits hold); values beyond the clip either
// way; weights at the largest magnitude and about the vector paths' split
// of a weight into 128 * high + low (63, 64, -64, -65, ...); a bucket whose
// weights are all within 128 (the vector paths' single 16-bit product,
// here at its largest, 255 x 128) and one with a single weight of 129,
// which the vector paths split.
TEST_F(Nnue, SquaredOutputIsExactOnEveryPath) {
    using Values = std::vector<int>;  // repeated over a view's nnueHidden values
    struct Case {
        const char* name;
        Values own, other;
        std::function<int(int)> weight;  // of index 0 .. 2 * nnueHidden - 1
    };
    const auto atBound = [](int sign) {
        return [sign](int i) {
            return sign * (i < 8    ? nnueMaxOutputWeight
                           : i == 8 ? nnueMaxOutputSumSquared - 8 * nnueMaxOutputWeight
                                    : 0);
        };
    };
    const Values edges = {-32768, -300, -1, 0, 1, 2, 127, 128, 254, 255, 256, 32767};
    const int splits[] = {4096, -4096, 63, 64, -64, -65, 127, 128, -127, -128, 191, -192, 1, -1};
    const auto mixed = [&splits](int i) { return i % 16 == 0 ? splits[(i / 16) % 14] : i % 7 - 3; };
    const Case cases[] = {
        {"top, largest sum", {nnueQA}, {nnueQA}, atBound(1)},
        {"top, smallest sum", {nnueQA}, {nnueQA}, atBound(-1)},
        {"the other view at the top",
         {0},
         {nnueQA},
         [](int i) { return i >= nnueHidden && i < nnueHidden + 8 ? -nnueMaxOutputWeight : 0; }},
        {"edges and splits", edges, Values(edges.rbegin(), edges.rend()), mixed},
        {"a ramp", {}, {}, [](int i) { return (i * 37) % 129 - 64; }},
        {"top, weights within 128",
         {nnueQA},
         {nnueQA},
         [](int i) { return i % 4   ? 0
                            : i % 8 ? -128
                                    : 128; }},
        {"top, one weight of 129",
         {nnueQA},
         {nnueQA},
         [](int i) {
             return i == 5 ? 129 : i % 4 ? 0 : i % 8 ? -128 : 128;
         }},
    };
    Bytes net = randomNetwork(13, 1, true);
    const std::size_t outputAt =
        nnueHeaderSize + 8 + 64 +
        2 * (static_cast<std::size_t>(nnueInputs) * nnueHidden + nnueHidden);
    const int bucket = randomBuckets - 1;  // of 32 pieces
    const std::int32_t bias = -12345;
    for (const Case& c : cases) {
        NnueAccumulator acc{};
        acc.pieces = 32;
        std::int64_t sum = 0;
        for (int i = 0; i < 2 * nnueHidden; ++i) {
            const int w = c.weight(i);
            for (int k = 0; k < randomBuckets; ++k) {
                const std::size_t at =
                    outputAt + 2 * (static_cast<std::size_t>(k) * 2 * nnueHidden + i);
                net[at] = static_cast<unsigned char>(w & 0xFF);
                net[at + 1] = static_cast<unsigned char>((w >> 8) & 0xFF);
            }
            const Values& pattern = i < nnueHidden ? c.own : c.other;
            const int raw = pattern.empty() ? (i * 53) % 700 - 200 : pattern[i % pattern.size()];
            acc.values[i < nnueHidden ? 1 : 0][i % nnueHidden] = static_cast<std::int16_t>(raw);
            const std::int64_t a = raw < 0 ? 0 : raw > nnueQA ? nnueQA : raw;
            sum += a * a * w;
        }
        putU32(net, static_cast<int>(outputAt + 2 * randomBuckets * 2 * nnueHidden + 4 * bucket),
               static_cast<std::uint32_t>(bias));
        seal(net);
        load(net);
        ASSERT_LE(sum, std::int64_t{INT32_MAX}) << c.name;
        ASSERT_GE(sum, std::int64_t{INT32_MIN}) << c.name;
        const std::int64_t expected = (sum / nnueQA + bias) * nnueScale / (nnueQA * nnueQBSquared);
        for (bool avx2 : paths()) {
            nnueUseAvx2(avx2);
            EXPECT_EQ(nnueEvaluate(acc, sideWhite), expected)
                << c.name << (avx2 ? ", AVX2" : ", portable");
        }
    }
}

// The binary holds the repository's default network byte for byte, and
// start-up has loaded it.
TEST_F(Nnue, TheDefaultNetworkIsTheRepositorysFile) {
    const Bytes file = readBytes(TARN_NNUE_DEFAULT);
    ASSERT_EQ(nnueDefaultSize(), file.size());
    EXPECT_EQ(std::memcmp(nnueDefaultData(), file.data(), file.size()), 0);
    load(randomNetwork(2));
    init();
    std::string error;
    ASSERT_TRUE(nnueLoadMemory(file.data(), file.size(), error)) << error;
    const std::uint64_t fileChecksum = nnue.checksum;
    load(randomNetwork(2));
    init();
    EXPECT_EQ(nnue.checksum, fileChecksum);
}

// Each fault of a file is refused with its own message, and the network in
// use stays: same checksum, same scores. The faults of version 3's field and
// of the squared activation's weights spoil the squared fixture, the others
// the clipped one.
TEST_F(Nnue, BadFilesAreRefusedAndTheNetworkStays) {
    const Bytes good = readBytes(fixturePath), goodSquared = readBytes(squaredFixturePath);
    ASSERT_GT(good.size(), 1000u);
    ASSERT_GT(goodSquared.size(), 1000u);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* message;
        bool squared = false;
    };
    const std::size_t squaredOutputAt =
        nnueHeaderSize + 8 + 64 + 2 * (nnueInputs * nnueHidden + nnueHidden);
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "short: 0 bytes"},
        {"header cut", [](Bytes& b) { b.resize(30); }, "short: 30 bytes"},
        {"other magic", [](Bytes& b) { b[0] = 'X'; }, "not a Tarn network"},
        {"version", [](Bytes& b) { putU32(b, 8, 4); },
         "version 4, this engine reads versions 1 to 3"},
        {"version 2 without its map", [](Bytes& b) { putU32(b, 8, 2); }, "short: "},
        {"royal buckets in version 1", [](Bytes& b) { putU32(b, 12, 2 * nnueInputs); },
         "shape 1536x256 with"},
        {"width", [](Bytes& b) { putU32(b, 16, 128); }, "shape 768x128 with"},
        {"no bucket", [](Bytes& b) { putU32(b, 20, 0); }, "with 0 output buckets"},
        {"scales", [](Bytes& b) { putU32(b, 28, 64); }, "scales 255/64/400"},
        {"weights cut", [](Bytes& b) { b.resize(b.size() - 1); }, "short: "},
        {"extra byte", [](Bytes& b) { b.push_back(0); }, "too long: "},
        {"a weight changed", [](Bytes& b) { b[1000] ^= 1; }, "checksum mismatch"},
        {"output weight too large",
         [](Bytes& b) {
             const std::size_t at = nnueHeaderSize + 2 * (nnueInputs * nnueHidden + nnueHidden);
             b[at] = 0xFF;
             b[at + 1] = 0x7F;
             seal(b);
         },
         "output weight 32767 out of range"},
        {"version 3 without its field", [](Bytes& b) { b.resize(nnueHeaderSize + 6); },
         "short: 50 bytes, a version 3 network's header and activation alone have 52", true},
        {"unknown activation", [](Bytes& b) { putU32(b, nnueHeaderSize, 2); },
         "activation 2 with mirroring 0", true},
        {"unknown mirroring", [](Bytes& b) { putU32(b, nnueHeaderSize + 4, 2); },
         "activation 1 with mirroring 2", true},
        {"royal buckets unmirrored", [](Bytes& b) { putU32(b, 12, 2 * nnueInputs); },
         "activation 1 with mirroring 0 and 2 royal buckets", true},
        {"squared at the clipped scale", [](Bytes& b) { putU32(b, 28, nnueQB); },
         "scales 255/512/400, this engine uses 255/256/400 with the squared activation", true},
        {"clipped at the squared scale", [](Bytes& b) { putU32(b, nnueHeaderSize, 0); },
         "scales 255/256/400, this engine uses 255/512/400", true},
        {"squared weights too large in sum",
         [squaredOutputAt](Bytes& b) {
             // Bucket 1's first 9 weights at the largest: 36,864 in all.
             for (int i = 0; i < 9; ++i) {
                 const std::size_t at = squaredOutputAt + 2 * (2 * nnueHidden + i);
                 b[at] = nnueMaxOutputWeight & 0xFF;
                 b[at + 1] = nnueMaxOutputWeight >> 8;
             }
             seal(b);
         },
         "output weights of bucket 1 add up to", true},
    };
    load(randomNetwork(5));
    ASSERT_TRUE(readFen("r1b1k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1"));
    const std::uint64_t inUse = nnue.checksum;
    const int score = refreshedScore();
    for (const Case& c : cases) {
        Bytes bad = c.squared ? goodSquared : good;
        c.spoil(bad);
        std::string error;
        EXPECT_FALSE(nnueLoadMemory(bad.data(), bad.size(), error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(nnue.checksum, inUse) << c.name;
        EXPECT_EQ(refreshedScore(), score) << c.name;
    }
    // A map of version 2 naming a royal bucket the file lacks.
    Bytes badMap = randomNetwork(5, 2);
    badMap[nnueHeaderSize + 9] = 2;
    seal(badMap);
    std::string error;
    EXPECT_FALSE(nnueLoadMemory(badMap.data(), badMap.size(), error));
    EXPECT_NE(error.find("royal bucket 2 of square 9 out of range"), std::string::npos) << error;
    EXPECT_EQ(nnue.checksum, inUse);
    EXPECT_FALSE(nnueLoadFile((fixturePath + ".missing").c_str(), error));
    EXPECT_EQ(error, "cannot be opened");
    EXPECT_EQ(nnue.checksum, inUse);
    EXPECT_TRUE(nnueLoadFile(fixturePath.c_str(), error)) << error;
    EXPECT_NE(nnue.checksum, inUse);
}

}  // namespace
