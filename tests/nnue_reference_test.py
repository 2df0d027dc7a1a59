#!/usr/bin/python3
"""The engine's network scores (`tarn-tool nnue eval`) equal to those of the
plain-Python reader and evaluator (tests/nnue_reference.py), exactly, on the
test positions (tests/data/*.epd) and a few more with the royal pieces on
every wing, with and without castling rights; with a network of royal
buckets, a few games of the strong search with it too (`tarn-tool gendata`:
in a build with assertions every evaluation of the search, its accumulators
kept move by move with views refreshed where their royal piece changed
bucket or wing, is checked against a refresh). With `squared`, a network of
the squared activation (file version 3). Needs no PyTorch.

    TARN_TOOL=build/tarn-tool tests/nnue_reference_test.py default NET
    TARN_TOOL=build/tarn-tool tests/nnue_reference_test.py random ROYAL_BUCKETS [squared]
"""
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nnue_reference  # noqa: E402

# The royal pieces on both wings, castling rights kept or not, the royal
# piece beside its rook, a lone royal pair with a pawn (the fewest pieces).
EXTRA = [
    "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1",
    "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR b - - 0 1",
    "r3k2r/pppq1ppp/2m1bm2/8/8/2M1BM2/PPPQ1PPP/R3K2R w Kq - 0 9",
    "r3k2r/pppq1ppp/2m1bm2/8/8/2M1BM2/PPPQ1PPP/R3K2R b Qk - 0 9",
    "6kr/5ppp/8/8/8/8/PPP5/RK6 w - - 0 30",
    "rk6/ppp5/8/8/8/8/5PPP/6KR b - - 0 30",
    "8/8/3k4/8/4P3/8/8/5K2 w - - 0 60",
    "8/2K5/8/8/3p4/8/5k2/8 b - - 0 60",
]


def test_fens():
    fens = []
    for path in sorted(glob.glob(os.path.join(HERE, "data", "*.epd"))):
        for line in open(path):
            fen = line.split(";")[0].strip()
            if fen and not fen.startswith("#"):
                fens.append(fen)
    return fens + EXTRA


def compare(tool, net_path, fens):
    done = subprocess.run([tool, "nnue", "eval", net_path] + fens, capture_output=True,
                          text=True)
    if done.returncode != 0:
        print("tarn-tool nnue eval failed (%d): %s" % (done.returncode, done.stderr.strip()))
        return 1
    engine = {}
    for line in done.stdout.splitlines():
        fen, _, score = line.rpartition("\t")
        engine[fen] = int(score)
    net = nnue_reference.Network(net_path)
    failed = 0
    for fen in fens:
        expected = net.evaluate(fen)
        if engine.get(fen) != expected:
            print("%s: engine %s, reference %d" % (fen, engine.get(fen), expected))
            failed += 1
    print("%s: %d positions, %d differ" % (os.path.basename(net_path), len(fens), failed))
    return 1 if failed else 0


def main(argv):
    tool = os.environ["TARN_TOOL"]
    if len(argv) == 3 and argv[1] == "default":
        return compare(tool, argv[2], test_fens())
    if len(argv) in (3, 4) and argv[1] == "random" and argv[3:] in ([], ["squared"]):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "random.nnue")
            nnue_reference.write_random(path, 5, int(argv[2]), 3, squared=len(argv) == 4)
            if compare(tool, path, test_fens()):
                return 1
            done = subprocess.run([tool, "gendata", "--out", os.path.join(tmp, "games"),
                                   "--seed", "2", "--chunks", "1", "--games-per-chunk", "3",
                                   "--nodes", "2000", "--max-plies", "80", "--eval", path],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                print("the search with the network failed (%d): %s" %
                      (done.returncode, done.stderr.strip()[-500:]))
                return 1
            return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
