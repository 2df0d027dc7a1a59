#!/usr/bin/python3
"""The network's scores worked out apart from the engine and the trainer: a
reader of the network file (versions 1 to 3, src/strong/nnue.h) and the
engine's integer arithmetic in plain Python (struct and array alone, no
NumPy, no PyTorch), so that the file's layout and the arithmetic are checked
by a second reading.

    tests/nnue_reference.py eval NET FEN...         FEN <tab> score, as `tarn-tool nnue eval`
    tests/nnue_reference.py random NET SEED ROYAL_BUCKETS OUTPUT_BUCKETS [squared]
                                                    writes a network of random weights
                                                    (version 2 when ROYAL_BUCKETS > 1,
                                                    version 3 with the squared activation)
"""
import array
import random
import struct
import sys

QA, QB, SCALE = 255, 512, 400
QB_SQUARED = 256  # the squared clipped activation's output scale
MAX_OUTPUT_SUM_SQUARED = 33025  # a bucket's absolute output weights at most, squared
KINDS_SQUARES = 768  # own or enemy x 6 kinds x 64 squares
MAGIC = b"TarnNNUE"
HEADER = struct.Struct("<8s7IQ")  # 44 bytes
MAX_OUTPUT_WEIGHT = 4096
WHITE_RIGHTS, BLACK_RIGHTS = "KQ", "kq"


def fnv1a(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


class Network:
    def __init__(self, path):
        data = open(path, "rb").read()
        magic, version, inputs, hidden, buckets, qa, qb, scale, checksum = \
            HEADER.unpack_from(data)
        if magic != MAGIC or version not in (1, 2, 3):
            raise ValueError("%s: not a network of this reader" % path)
        if fnv1a(data[HEADER.size:]) != checksum:
            raise ValueError("%s: checksum mismatch" % path)
        p = HEADER.size
        # Version 3: u32 activation (0 clipped, 1 squared clipped), u32 mirrors.
        self.squared, self.mirrors = False, version == 2
        if version == 3:
            activation, mirrors = struct.unpack_from("<II", data, p)
            if activation not in (0, 1) or mirrors not in (0, 1):
                raise ValueError("%s: activation %d, mirrors %d" % (path, activation, mirrors))
            self.squared, self.mirrors = activation == 1, mirrors == 1
            p += 8
        if (qa, qb, scale) != (QA, QB_SQUARED if self.squared else QB, SCALE):
            raise ValueError("%s: scales %d/%d/%d" % (path, qa, qb, scale))
        if version == 1:
            self.royal_bucket = [0] * 64
        else:
            self.royal_bucket = list(data[p:p + 64])
            p += 64
        self.version, self.hidden, self.buckets = version, hidden, buckets
        self.royal_buckets = inputs // KINDS_SQUARES
        if inputs != self.royal_buckets * KINDS_SQUARES or max(self.royal_bucket) >= \
                self.royal_buckets:
            raise ValueError("%s: inputs %d and the royal buckets disagree" % (path, inputs))

        def take(code, count):
            nonlocal p
            a = array.array(code)
            a.frombytes(data[p:p + a.itemsize * count])
            p += a.itemsize * count
            return a

        self.feature_weights = take("h", inputs * hidden)
        self.feature_bias = take("h", hidden)
        self.output_weights = take("h", buckets * 2 * hidden)
        self.output_bias = take("i", buckets)
        if p != len(data):
            raise ValueError("%s: %d bytes, its shape needs %d" % (path, len(data), p))
        for b in range(buckets):
            row = self.output_weights[b * 2 * hidden:(b + 1) * 2 * hidden]
            if self.squared and sum(abs(w) for w in row) > MAX_OUTPUT_SUM_SQUARED:
                raise ValueError("%s: bucket %d's output weights too large" % (path, b))

    def view_transform(self, view, royal, rights):
        """(royal bucket, mirrored) of view ('w' or 'b') whose royal piece stands
        on 0..63 (a1 = 0) with the castling rights string."""
        if not self.mirrors:
            return 0, False
        oriented = royal if view == "w" else royal ^ 56
        own = WHITE_RIGHTS if view == "w" else BLACK_RIGHTS
        mirror = (oriented & 7) >= 4 and not any(c in rights for c in own)
        return self.royal_bucket[oriented ^ 7 if mirror else oriented], mirror

    def feature(self, view, piece, square, transform):
        bucket, mirror = transform
        white_piece = piece.isupper()
        own = white_piece == (view == "w")
        kind = "PNBRQK".index(piece.upper())
        oriented = square if view == "w" else square ^ 56
        if mirror:
            oriented ^= 7
        return bucket * KINDS_SQUARES + ((0 if own else 6) + kind) * 64 + oriented

    def accumulator(self, view, pieces, transform):
        h = self.hidden
        acc = list(self.feature_bias)
        for square, piece in pieces:
            row = self.feature(view, piece, square, transform) * h
            w = self.feature_weights
            for i in range(h):
                acc[i] += w[row + i]
        # The engine's int16 sums wrap; then the clip to 0 .. QA.
        return [min(max(((a + 32768) & 0xFFFF) - 32768, 0), QA) for a in acc]

    def evaluate(self, fen):
        """The engine's integer score of fen, centipawns for the side to move."""
        pieces, side, rights = parse_fen(fen)
        royal = {p: sq for sq, p in pieces if p in "Kk"}
        views = {}
        for view, letter in (("w", "K"), ("b", "k")):
            views[view] = self.accumulator(view, pieces,
                                           self.view_transform(view, royal[letter], rights))
        own, other = views[side], views["b" if side == "w" else "w"]
        if self.squared:
            own, other = [a * a for a in own], [a * a for a in other]
        bucket = min(max((len(pieces) - 2) * self.buckets // 31, 0), self.buckets - 1)
        h = self.hidden
        w = self.output_weights[bucket * 2 * h:(bucket + 1) * 2 * h]
        total = sum(a * b for a, b in zip(own, w[:h])) + sum(a * b for a, b in zip(other, w[h:]))
        assert -2**31 <= total < 2**31, "the engine's 32-bit sum would overflow"
        if self.squared:
            total = truncate(total, QA)  # from the squares' scale to the bias's
        total += self.output_bias[bucket]
        return truncate(total * SCALE, QA * (QB_SQUARED if self.squared else QB))


def truncate(a, b):
    """a / b for b > 0 as C++ divides integers: toward zero."""
    q = abs(a) // b
    return q if a >= 0 else -q


def parse_fen(fen):
    """(pieces [(square 0..63, letter)], side 'w'/'b', castling rights) of a
    FEN; the commoner may be written N/n or M/m, the royal piece K/k."""
    fields = fen.split()
    pieces = []
    for rank_index, row in enumerate(fields[0].split("/")):
        file = 0
        for ch in row:
            if ch.isdigit():
                file += int(ch)
                continue
            pieces.append(((7 - rank_index) * 8 + file, {"M": "N", "m": "n"}.get(ch, ch)))
            file += 1
    side = fields[1] if len(fields) > 1 else "w"
    rights = fields[2] if len(fields) > 2 else "-"
    return pieces, side, rights


def write_random(path, seed, royal_buckets, buckets, hidden=256, squared=False):
    """A network of seeded random weights: version 1 with one royal bucket,
    else version 2 with a map that uses every royal bucket; version 3 (the
    map, mirrored with more than one royal bucket) with the squared
    activation. Feature weights large enough that a feature of the wrong
    bucket or side changes the sums. The squared activation's output weights
    are small but for one in 64, up to 2,500, within the bound of their sum."""
    rng = random.Random(seed)
    inputs = royal_buckets * KINDS_SQUARES
    body = b""
    if squared:
        body += struct.pack("<II", 1, int(royal_buckets > 1))
        if royal_buckets == 1:
            body += bytes(64)
    if royal_buckets > 1:
        # Another bucket with every step of file or rank, so that a square
        # and its mirror image differ.
        bucket_map = [(sq // 8 + sq % 8) % royal_buckets for sq in range(64)]
        body += bytes(bucket_map)
    body += array.array("h", (rng.randint(-60, 100) for _ in range(inputs * hidden))).tobytes()
    body += array.array("h", (rng.randint(-60, 100) for _ in range(hidden))).tobytes()
    if squared:
        body += array.array("h", (rng.choice((-1, 1)) * rng.randint(1000, 2500) if i % 64 == 0
                                  else rng.randint(-24, 24)
                                  for i in range(buckets * 2 * hidden))).tobytes()
    else:
        body += array.array("h", (rng.randint(-1000, 1000)
                                  for _ in range(buckets * 2 * hidden))).tobytes()
    body += array.array("i", (rng.randint(0, 20000) for _ in range(buckets))).tobytes()
    version = 3 if squared else 1 if royal_buckets == 1 else 2
    header = HEADER.pack(MAGIC, version, inputs, hidden, buckets, QA,
                         QB_SQUARED if squared else QB, SCALE, fnv1a(body))
    with open(path, "wb") as f:
        f.write(header + body)


def main(argv):
    if len(argv) >= 3 and argv[1] == "eval":
        net = Network(argv[2])
        for fen in argv[3:]:
            print("%s\t%d" % (fen, net.evaluate(fen)))
        return 0
    if len(argv) in (6, 7) and argv[1] == "random" and argv[6:] in ([], ["squared"]):
        write_random(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), squared=len(argv) == 7)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
