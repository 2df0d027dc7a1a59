#!/usr/bin/python3
"""The network's whole way, end to end on a few games: self-play data from
`tarn-tool gendata`, one epoch of scripts/train_nnue.py (one feature set,
file version 1; four royal buckets, version 2; four royal buckets with the
squared activation, version 3), each export read by the
engine (`tarn-tool nnue check`), and the engine's scores of it equal to the
trainer's integer arithmetic and to the plain-Python reference
(tests/nnue_reference.py), and within the quantisation's error of the
trainer's own model; each network read back by --init exports unchanged,
and the one-set network grown into royal buckets by --init scores the same
where no view is mirrored.
Needs PyTorch (Debian's python3-torch for /usr/bin/python3); without it the
test says so and is skipped (exit 77).

    TARN_TOOL=build/tarn-tool tests/train_test.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nnue_reference  # noqa: E402
TRAINER = os.path.join(HERE, "..", "scripts", "train_nnue.py")
FENS = [
    "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1",
    "r1b1kb1r/pp1ppppp/2n2n2/q1p5/4P3/2NP1N2/PPP2PPP/R1BQKB1R w KQkq - 0 5",
    "4k3/8/8/3q4/8/8/3R4/4K3 b - - 0 1",
    "7k/P7/8/8/8/8/8/K7 w - - 0 1",
    "r3k2r/pppq1ppp/2m1bm2/8/8/2M1BM2/PPPQ1PPP/R3K2R b Qk - 0 9",
    "6kr/5ppp/8/8/8/8/PPP5/RK6 w - - 0 30",
]
# Positions where neither view reads the board mirrored.
UNMIRRORED = FENS[0:2] + FENS[4:5] + ["8/8/8/3k4/8/8/2Kp4/8 w - - 0 40",
                                      "8/2K5/8/8/8/8/3k4/8 b - - 0 40"]
# Centipawns: the quantisation's error at most, by activation (the squared
# one's rounding of the output weights weighs more).
MODEL_TOLERANCE = {"crelu": 8.0, "screlu": 16.0}


def run(argv):
    done = subprocess.run(argv, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv[:3]), done.returncode,
                                         done.stderr.strip()[-500:]))
    return done.stdout


def scores(text, columns):
    """FEN -> the numbers after it, of lines 'FEN<tab>n[<tab>m]'."""
    out = {}
    for line in text.splitlines():
        parts = line.split("\t")
        if len(parts) == columns + 1:
            out[parts[0]] = [float(p) for p in parts[1:]]
    return out


def main():
    try:
        import torch  # noqa: F401
    except ImportError:
        print("skipped: %s lacks PyTorch (apt-get install python3-torch)" % sys.executable)
        return 77
    tool = os.environ["TARN_TOOL"]
    with tempfile.TemporaryDirectory() as tmp:
        data, net = os.path.join(tmp, "data"), os.path.join(tmp, "net.nnue")
        run([tool, "gendata", "--out", data, "--seed", "3", "--chunks", "2",
             "--games-per-chunk", "4", "--nodes", "300", "--max-plies", "60"])
        failed = reread = 0
        for royal, activation, shape in (
                (1, "crelu", "768x256, 2 output buckets"),
                (4, "crelu", "768x256, 4 royal buckets (mirrored), 2 output buckets"),
                (4, "screlu", "768x256, 4 royal buckets (mirrored), 2 output buckets, "
                 "squared clipped ReLU")):
            log = run([sys.executable, TRAINER, "--data", data, "--out", net, "--epochs", "1",
                       "--batch", "256", "--threads", "2", "--validation", "0.5",
                       "--buckets", "2", "--royal-buckets", str(royal), "--seed", "1",
                       "--activation", activation])
            if "exported" not in log:
                sys.exit("the trainer exported nothing:\n" + log)
            check = run([tool, "nnue", "check", net])
            if shape not in check:
                sys.exit("the engine reads another shape: " + check)
            engine = scores(run([tool, "nnue", "eval", net] + FENS), 1)
            trainer = scores(run([sys.executable, TRAINER, "--eval", net] + FENS), 2)
            reference = nnue_reference.Network(net)
            for fen in FENS:
                e, (t, model) = engine[fen][0], trainer[fen]
                r = reference.evaluate(fen)
                if e != t or e != r or abs(e - model) > MODEL_TOLERANCE[activation]:
                    print("%s (%d royal buckets, %s): engine %g, trainer's integers %g, "
                          "reference %d, trainer's model %.2f" % (fen, royal, activation, e, t, r,
                                                                   model))
                    failed += 1
            # Going on from the export: with no step taken (learning rate 0)
            # the network read back exports to the same bytes.
            again = os.path.join(tmp, "again.nnue")
            log = run([sys.executable, TRAINER, "--data", data, "--out", again, "--epochs", "1",
                       "--batch", "256", "--threads", "2", "--validation", "0.5", "--lr", "0",
                       "--init", net, "--seed", "1"])
            if open(net, "rb").read() != open(again, "rb").read():
                print("--init (%d royal buckets, %s): other bytes:\n%s" % (royal, activation, log))
                reread += 1
            if royal == 1:
                # Grown into four royal buckets, each a copy of the one set,
                # it scores as before wherever neither view reads the board
                # mirrored (a royal piece on a-d, or castling rights kept).
                grown = os.path.join(tmp, "grown.nnue")
                run([sys.executable, TRAINER, "--data", data, "--out", grown, "--epochs", "1",
                     "--batch", "256", "--threads", "2", "--validation", "0.5", "--lr", "0",
                     "--init", net, "--royal-buckets", "4", "--seed", "1"])
                check = run([tool, "nnue", "check", grown])
                if "4 royal buckets (mirrored)" not in check:
                    sys.exit("--init into royal buckets: the engine reads " + check)
                before = scores(run([tool, "nnue", "eval", net] + UNMIRRORED), 1)
                after = scores(run([tool, "nnue", "eval", grown] + UNMIRRORED), 1)
                for fen in UNMIRRORED:
                    if before[fen] != after[fen]:
                        print("%s: %g before the royal buckets, %g after"
                              % (fen, before[fen][0], after[fen][0]))
                        failed += 1
        print("%d positions, three times, %d differ; --init: %d of 3 other bytes"
              % (len(FENS), failed, reread))
        return 1 if failed or reread else 0


if __name__ == "__main__":
    sys.exit(main())
