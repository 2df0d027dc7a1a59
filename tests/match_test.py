#!/usr/bin/env python3
"""End-to-end tests of `tarn-tool referee` and of scripts/match.py.

    TARN=build/tarn TARN_TOOL=build/tarn-tool tests/match_test.py [TestClass ...]

The referee is fed scripted commands and its answers are compared line for
line; the match runner plays short matches between tarn processes and
tests/fake_engine.py, whose faults the summary must count.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(os.path.dirname(HERE), "scripts", "match.py")
FAKE = os.path.join(HERE, "fake_engine.py")
TARN = os.environ.get("TARN", "build/tarn")
TOOL = os.environ.get("TARN_TOOL", "build/tarn-tool")
SCRATCH = None  # a folder for the matches' output, removed at the end


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="tarn-match-test-")


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def scratch_dir():
    return tempfile.mkdtemp(dir=SCRATCH)


def referee(lines):
    """The referee's answers to the command lines, as one string."""
    done = subprocess.run([TOOL, "referee"], input="".join(l + "\n" for l in lines),
                          capture_output=True, text=True, timeout=20)
    return done.stdout


class RefereeTest(unittest.TestCase):
    # (commands, answers) of one referee session each.
    CASES = {
        "start position": (
            ["legal", "status", "fen"],
            ["legal a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e1d3 e1f3 e2e3 e2e4 f2f3 f2f4 "
             "g2g3 g2g4 h2h3 h2h4",
             "ongoing",
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"]),
        "mate, also on the hundredth ply": (
            ["position fen k7/1Q6/8/8/8/8/8/4K3 b - - 0 1", "status", "legal",
             "position fen k7/1Q6/8/8/8/8/8/4K3 b - - 100 80", "status"],
            ["ok", "mate", "legal", "ok", "mate"]),
        "stalemate": (
            ["position fen k7/8/3Q4/8/8/8/8/4K3 b - - 0 1", "status", "legal"],
            ["ok", "stalemate", "legal"]),
        "fifty moves at 100 plies": (
            ["position fen k7/8/8/8/8/8/8/1R2K3 w - - 98 80 moves b1b2", "status",
             "position fen k7/8/8/8/8/8/8/1R2K3 w - - 98 80 moves b1b2 a8c7", "status", "fen"],
            ["ok", "ongoing", "ok", "fifty", "8/2k5/8/8/8/8/1R6/4K3 w - - 100 81"]),
        "threefold repetition": (
            ["position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1 "
             "moves e1f3 e8f6 f3e1 f6e8", "status",
             "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1 "
             "moves e1f3 e8f6 f3e1 f6e8 e1f3 e8f6 f3e1 f6e8", "status"],
            ["ok", "ongoing", "ok", "repetition"]),
        "bare royal pieces": (
            ["position fen k7/8/8/8/8/3q4/8/4K3 w - - 0 1", "status",
             "position fen k7/8/8/8/8/3q4/8/4K3 w - - 0 1 moves e1d3", "status", "fen"],
            ["ok", "ongoing", "ok", "insufficient", "k7/8/8/8/8/3K4/8/8 b - - 0 1"]),
        "illegal moves change nothing": (
            ["position fen k2r4/8/8/8/8/8/8/4K3 w - - 0 1", "legal",
             "position fen k2r4/8/8/8/8/8/8/4K3 w - - 0 1 moves e1d3", "fen",
             "position startpos moves e2e4 e7e5", "position startpos moves e2e4 e7e5 e1e2",
             "position startpos moves e2e4 zz", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
             "position", "bogus", "fen"],
            ["ok", "legal e1c2 e1f3 e1g2", "illegal e1d3", "k2r4/8/8/8/8/8/8/4K3 w - - 0 1",
             "ok", "illegal e1e2", "illegal zz", "error bad fen",
             "error position needs fen or startpos", "error unknown command bogus",
             "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"]),
        "a position whose side not to move is in check is refused": (
            ["position fen 8/1r6/6M1/1K6/8/8/7k/8 b - - 0 1", "fen",
             "position fen 8/1r6/6M1/8/8/8/7k/K7 b - - 0 1",
             "position fen 8/1r6/6M1/1K6/8/8/7k/8 b - - 0 1", "fen"],
            ["error side not to move in check",
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "ok",
             "error side not to move in check", "8/1r6/6N1/8/8/8/7k/K7 b - - 0 1"]),
        "promotion to the commoner, written m or n": (
            ["position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 7", "legal",
             "position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 7 moves e7e8n", "fen",
             "position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 7 moves e7e8m", "fen",
             "position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 7 moves e7e8k"],
            ["ok", "legal e1c2 e1d3 e1f3 e1g2 e7e8b e7e8m e7e8q e7e8r",
             "ok", "k3N3/8/8/8/8/8/8/4K3 b - - 0 7", "ok", "k3N3/8/8/8/8/8/8/4K3 b - - 0 7",
             "illegal e7e8k"]),
    }

    def test_answers(self):
        for name, (commands, answers) in self.CASES.items():
            with self.subTest(name):
                self.assertEqual(referee(commands), "".join(a + "\n" for a in answers))


def run_match(*args, out=None, timeout=60):
    """(exit status, output lines, summary fields) of a match with args."""
    out = out or scratch_dir()
    done = subprocess.run([sys.executable, RUNNER, "--referee", TOOL, "--out", out] + list(args),
                          capture_output=True, text=True, timeout=timeout)
    lines = done.stdout.splitlines()
    return done.returncode, lines, summary_fields(lines)


def summary_fields(lines):
    """The key=value words of the last line, which must be the summary."""
    assert lines and lines[-1].startswith("match: "), lines[-5:]
    return dict(word.split("=", 1) for word in lines[-1].split()[1:])


def fake(*flags):
    return " ".join([sys.executable, FAKE, TOOL] + list(flags))


class MatchTest(unittest.TestCase):
    def test_tarn_against_tarn(self):
        out = scratch_dir()
        rc, lines, f = run_match("--engine1", TARN, "--engine2", TARN, "--games", "2", "-j", "2",
                                 "--tc", "1+0.05", "--max-plies", "30", "--openings", "startpos",
                                 out=out)
        self.assertEqual(rc, 0)
        self.assertEqual((f["games"], f["unfinished"]), ("2", "0"))
        self.assertEqual((f["illegal"], f["time"], f["crash"]), ("0/0", "0/0", "0/0"))
        self.assertEqual(int(f["wins"]) + int(f["draws"]) + int(f["losses"]), 2)
        with open(os.path.join(out, "games", "0002.pgn")) as pgn:
            text = pgn.read()
        self.assertIn('[White "tarn (2)"]', text)
        self.assertIn('[FEN "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1"]', text)

    def test_faults_lose_and_the_engine_is_restarted(self):
        # Engine 1 faults in both games; the second game needs a fresh process.
        cases = [("illegal", ["--illegal-at", "2"], "played an illegal move: 'a1a1'"),
                 ("time", ["--sleep-at", "2"], "lost on time"),
                 ("crash", ["--exit-at", "2"], "crashed: exited with status 3"),
                 ("crash", ["--mute"], "did not start the game: no uciok")]
        for kind, flags, reason in cases:
            with self.subTest(flags=flags):
                rc, lines, f = run_match("--engine1", fake(*flags), "--engine2", fake(),
                                         "--games", "2", "-j", "2", "--tc", "1+0.01",
                                         "--startup-timeout", "1")
                self.assertEqual(rc, 0)
                self.assertEqual((f["wins"], f["losses"]), ("0", "2"))
                faults = {k: "0/0" for k in ("illegal", "time", "crash")}
                faults[kind] = "2/0"
                self.assertEqual({k: f[k] for k in faults}, faults)
                self.assertEqual(sum(reason in line for line in lines), 2, "\n".join(lines))

    def test_each_pair_has_an_opening_of_its_own(self):
        # Three openings: six games take each once, in the file's order or
        # shuffled; a seventh game would repeat one and is refused.
        fens = ["rmbqkbmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQKBMR b KQkq - 0 1",
                "rmbqkbmr/pppppppp/8/8/3P4/8/PPP1PPPP/RMBQKBMR b KQkq - 0 1",
                "rmbqkbmr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RMBQKBMR w KQkq - 0 2"]
        path = os.path.join(scratch_dir(), "openings.txt")
        with open(path, "w") as f:
            f.write("# three\n" + "".join(fen + " ; 0 ; -\n" for fen in fens))
        for flags in ([], ["--shuffle", "--seed", "3"]):
            with self.subTest(flags=flags):
                out = scratch_dir()
                rc, lines, f = run_match("--engine1", fake(), "--engine2", fake(), "--games", "6",
                                         "-j", "3", "--tc", "1+0.01", "--max-plies", "4",
                                         "--openings", path, *flags, out=out)
                self.assertEqual((rc, f["games"]), (0, "6"))
                played = []
                for game in range(1, 7):
                    with open(os.path.join(out, "games", "%04d.pgn" % game)) as pgn:
                        played.append(pgn.read().split('[FEN "', 1)[1].split('"', 1)[0])
                self.assertEqual(played[0::2], played[1::2])
                self.assertEqual(sorted(played[0::2]), sorted(fens))
                if not flags:
                    self.assertEqual(played[0::2], fens)
        done = subprocess.run([sys.executable, RUNNER, "--referee", TOOL, "--out", scratch_dir(),
                               "--engine1", fake(), "--engine2", fake(), "--games", "7",
                               "--openings", path], capture_output=True, text=True, timeout=20)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("4 pairs, each with an opening of its own", done.stderr)

    def test_sprt_stops_the_match(self):
        # Engine 1 loses every game at its first move: far below elo0, H0.
        rc, lines, f = run_match("--engine1", fake("--illegal-at", "1"), "--engine2", fake(),
                                 "--games", "80", "-j", "2", "--sprt", "0", "200")
        self.assertEqual(rc, 0)
        self.assertEqual(f["sprt"], "H0")
        self.assertLess(float(f["llr"]), float(f["lower"]))
        self.assertLess(int(f["games"]), 20)

    def test_interrupt_ends_with_the_summary(self):
        out = scratch_dir()
        proc = subprocess.Popen([sys.executable, RUNNER, "--referee", TOOL, "--out", out,
                                 "--engine1", TARN, "--engine2", TARN, "--games", "4", "-j", "2",
                                 "--tc", "10+0.1"], stdout=subprocess.PIPE, text=True)
        time.sleep(1.5)
        proc.send_signal(signal.SIGINT)
        text, _ = proc.communicate(timeout=20)
        self.assertEqual(proc.returncode, 130)
        f = summary_fields(text.splitlines())
        self.assertEqual((f["games"], f["unfinished"]), ("2", "2"))


if __name__ == "__main__":
    unittest.main()
