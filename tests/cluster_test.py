#!/usr/bin/python3
"""End-to-end tests of scripts/cluster.py, of scripts/match.py --cluster and
of scripts/spsa.py, on schedulers and workers started on 127.0.0.1 (the
tuner's update rule, state file and count of results on a synthetic
objective, without games).

    TARN=build/tarn TARN_TOOL=build/tarn-tool /usr/bin/python3 tests/cluster_test.py [Case ...]

Exits with status 77 (ctest: skipped) when this Python lacks Debian's
python3-distributed.
"""
import hashlib
import json
import math
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import distributed  # noqa: F401
except ImportError:
    print("skipped: %s lacks Dask (apt-get install python3-distributed)" % sys.executable)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(os.path.dirname(HERE), "scripts")
CLUSTER = os.path.join(SCRIPTS, "cluster.py")
RUNNER = os.path.join(SCRIPTS, "match.py")
FAKE = os.path.join(HERE, "fake_engine.py")
TARN = os.path.abspath(os.environ.get("TARN", "build/tarn"))
TOOL = os.path.abspath(os.environ.get("TARN_TOOL", "build/tarn-tool"))
SCRATCH = None
sys.path.insert(0, SCRIPTS)
import spsa  # noqa: E402


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="tarn-cluster-test-")


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def scratch_dir():
    return tempfile.mkdtemp(dir=SCRATCH)


def environment(cache, **extra):
    env = dict(os.environ, TARN_CLUSTER_CACHE=cache, PYTHONDONTWRITEBYTECODE="1")
    env.update(extra)
    return env


class Piece:
    """A scheduler or a worker process, in a process group of its own; ready()
    waits for its first line of output."""

    def __init__(self, args, word, env=None):
        self.args, self.word = args, word
        self.proc = subprocess.Popen([sys.executable, CLUSTER] + args, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, env=env,
                                     start_new_session=True)

    def ready(self):
        line = self.proc.stdout.readline()
        assert line.startswith(self.word + ": "), "%s printed %r" % (self.args[0], line)
        self.line = line.split(": ", 1)[1].strip()
        return self

    def kill(self, sig=signal.SIGKILL):
        try:
            os.killpg(self.proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.proc.stdout.close()


def scheduler(*tls):
    return Piece(["scheduler", "--port", "0"] + list(tls), "scheduler").ready()


def workers(address, cache, env=None, tls=()):
    """One worker process (started; not yet waited for)."""
    return Piece(["worker", address, "--nworkers", "1", "--cache", cache] + list(tls),
                 "workers", env=env or environment(cache))


def summary_fields(lines):
    assert lines and lines[-1].startswith("match: "), lines[-8:]
    return dict(word.split("=", 1) for word in lines[-1].split()[1:])


def match_command(out, *args):
    return [sys.executable, RUNNER, "--referee", TOOL, "--out", out, "--report", "0"] + list(args)


def fake(*flags):
    return " ".join([FAKE, TOOL] + list(flags))


class MatchOnClusterTest(unittest.TestCase):
    def test_a_killed_worker_loses_no_game_and_counts_none_twice(self):
        # Two worker processes; the second is killed (with its nanny) while it
        # plays a pair: its pair is played again by the first, and every game
        # is counted once.
        sched = scheduler()
        caches = [scratch_dir(), scratch_dir()]
        pieces = [workers(sched.line, c) for c in caches]
        for p in pieces:
            p.ready()
        out = scratch_dir()
        try:
            proc = subprocess.Popen(
                match_command(out, "--cluster", sched.line, "--engine1", TARN, "--engine2", TARN,
                              "--games", "8", "--tc", "0.5+0.01", "--max-plies", "24",
                              "--bench-depth", "6"),
                stdout=subprocess.PIPE, text=True, env=environment(scratch_dir()))
            work = os.path.join(caches[1], "work")
            deadline = time.monotonic() + 60
            while not (os.path.isdir(work) and any(n.startswith("pair-")
                                                   for n in os.listdir(work))):
                self.assertLess(time.monotonic(), deadline, "the second worker got no pair")
                time.sleep(0.02)
            pieces[1].kill()
            text, _ = proc.communicate(timeout=120)
        finally:
            for p in pieces + [sched]:
                p.kill()
        lines = text.splitlines()
        f = summary_fields(lines)
        self.assertEqual(proc.returncode, 0, text)
        self.assertEqual((f["games"], f["unfinished"], f["crash"], f["time"], f["illegal"]),
                         ("8", "0", "0/0", "0/0", "0/0"), text)
        self.assertEqual(sum(int(c) for c in f["outcomes"].split(",")), 4)
        self.assertEqual(sorted(os.listdir(os.path.join(out, "games"))),
                         sorted("%04d.%s" % (g, x) for g in range(1, 9) for x in ("log", "pgn")))
        with open(os.path.join(out, "games.pgn")) as pgn:
            rounds = [l for l in pgn.read().splitlines() if l.startswith("[Round ")]
        self.assertEqual(rounds, ['[Round "%d"]' % g for g in range(1, 9)])
        played = [l.split()[0] for l in lines if l.split()[:1] and l.split()[0].isdigit()]
        self.assertEqual(sorted(played, key=int), [str(g) for g in range(1, 9)])

    def test_the_sprt_decides_and_what_is_left_is_cancelled(self):
        # On the default local cluster: engine 1 loses every game at once, so
        # H0 comes within a few pairs, and the other pairs of the 80 games
        # (as many as the repository's own 40 openings allow) are never played.
        out = scratch_dir()
        done = subprocess.run(match_command(out, "--cluster", "-j", "2", "--engine1",
                                            fake("--illegal-at", "1"), "--engine2", fake(),
                                            "--games", "80", "--sprt", "0", "200"),
                              capture_output=True, text=True, timeout=120,
                              env=environment(scratch_dir()))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        f = summary_fields(done.stdout.splitlines())
        self.assertEqual(f["sprt"], "H0")
        self.assertLess(int(f["games"]), 20)
        self.assertLess(len(os.listdir(os.path.join(out, "games"))), 2 * 30)

    def test_a_worker_refuses_files_that_differ(self):
        # The worker's cached copy of the engine is not the engine's bytes, or
        # the engine behaves otherwise there (another node count): no game is
        # played, and the match says why.
        with open(FAKE, "rb") as f:
            sha = hashlib.sha256(f.read()).hexdigest()
        sched = scheduler()
        try:
            for case, why in (("copy", "does not hash to its name"),
                              ("signature", "signature here 'depth 8: 2 ")):
                with self.subTest(case):
                    cache = scratch_dir()
                    env = environment(cache)
                    if case == "copy":
                        os.makedirs(os.path.join(cache, "files"))
                        with open(os.path.join(cache, "files", sha), "w") as f:
                            f.write("#!/bin/sh\n")
                    else:
                        env["FAKE_ENGINE_NODES"] = "2"
                    piece = workers(sched.line, cache, env=env).ready()
                    try:
                        out = scratch_dir()
                        done = subprocess.run(
                            match_command(out, "--cluster", sched.line, "--engine1", fake(),
                                          "--engine2", fake(), "--games", "2", "--tc", "1+0.01"),
                            capture_output=True, text=True, timeout=120,
                            env=environment(scratch_dir()))
                    finally:
                        piece.kill()
                    self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                    self.assertIn("refuses", done.stdout)
                    self.assertIn(why, done.stdout)
                    self.assertEqual(summary_fields(done.stdout.splitlines())["games"], "0")
        finally:
            sched.kill()

    def test_tls_across_machines_and_plain_tcp_only_on_the_loopback(self):
        # Plain tcp off the loopback is refused before anything listens or
        # connects; with a CA and certificates of its own a scheduler, a
        # worker and the match speak TLS (here on 127.0.0.1), and plain
        # bytes are not served.
        for argv in (["scheduler", "--host", "0.0.0.0"], ["worker", "tcp://0.0.0.0:8786"]):
            with self.subTest(argv=argv):
                done = subprocess.run([sys.executable, CLUSTER] + argv, capture_output=True,
                                      text=True, timeout=30)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("plain tcp is taken only on the loopback", done.stderr)
        if not shutil.which("openssl"):
            self.skipTest("no openssl to make certificates")
        certs = scratch_dir()
        ca, cert, key = (os.path.join(certs, n) for n in ("ca.pem", "cert.pem", "key.pem"))
        run = lambda *a: subprocess.run(["openssl"] + list(a), capture_output=True, check=True)
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=test ca",
            "-keyout", os.path.join(certs, "ca.key"), "-out", ca)
        run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=tarn", "-keyout", key,
            "-out", os.path.join(certs, "cert.csr"))
        run("x509", "-req", "-in", os.path.join(certs, "cert.csr"), "-CA", ca, "-CAkey",
            os.path.join(certs, "ca.key"), "-CAcreateserial", "-days", "1", "-out", cert)
        tls = ["--tls-ca", ca, "--tls-cert", cert, "--tls-key", key]
        sched = scheduler(*tls)
        self.assertTrue(sched.line.startswith("tls://127.0.0.1:"), sched.line)
        cache = scratch_dir()
        piece = workers(sched.line, cache, tls=tls).ready()
        try:
            out = scratch_dir()
            done = subprocess.run(match_command(out, "--cluster", sched.line, "--engine1", fake(),
                                                "--engine2", fake(), "--games", "2", "--tc",
                                                "1+0.01", "--max-plies", "10", *tls),
                                  capture_output=True, text=True, timeout=120,
                                  env=environment(scratch_dir()))
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertEqual(summary_fields(done.stdout.splitlines())["games"], "2")
            # Plain bytes to the TLS port end the connection without an answer.
            host, port = sched.line.split("://", 1)[1].rsplit(":", 1)
            with socket.create_connection((host, int(port)), timeout=10) as plain:
                plain.sendall(b"\x00" * 64)
                try:
                    answer = plain.recv(4096)
                except ConnectionResetError:
                    answer = b""
            self.assertEqual(answer, b"")
        finally:
            piece.kill()
            sched.kill()


class TuneOnClusterTest(unittest.TestCase):
    def test_a_tuning_pair_plays_plus_against_minus(self):
        # One pair of a tuning step on a local cluster of one worker: the
        # plus options reach the first engine (white in the first game), the
        # minus ones the second, and the pair's score is the plus side's.
        os.environ["TARN_CLUSTER_CACHE"] = scratch_dir()
        sys.path.insert(0, SCRIPTS)
        import cluster
        import match
        client, local = cluster.connect(None, None, 1)
        try:
            files, checks = {}, []
            engine = cluster.engine_by_hash("tarn", [TARN], ["Hash=8"], 4, files, checks)
            referee = cluster.referee_by_hash(TOOL, files, checks)
            plugin = cluster.prepare_files(checks, files, client)
            job = cluster.tune_job(plugin, engine, referee, step=3, pair=5,
                                   plus=["Skill Level=20"], minus=["Skill Level=0"],
                                   opening=(None, match.START_FEN), seed=9, tc="1+0.01",
                                   max_plies=30)
            result = client.submit(cluster.tune_pair, job).result()
        finally:
            client.close()
            local.close()
        self.assertEqual((result["step"], result["pair"], result["seed"]), (3, 5, 9))
        games = result["games"]
        self.assertEqual([g["index"] for g in games], [10, 11])
        self.assertEqual(result["plus_points"], sum(match.game_points(g) for g in games))
        # The engines start in the first game and are kept for the second.
        for line in (">e1 setoption name Skill Level value 20",
                     ">e2 setoption name Skill Level value 0"):
            self.assertTrue(line in games[0]["log"], line)
        for game in games:
            self.assertIn('[White "%s"]' % ("plus" if game["engine1_white"] else "minus"),
                          game["pgn"])


class GendataOnClusterTest(unittest.TestCase):
    OPTIONS = ["--games-per-chunk", "2", "--nodes", "500", "--max-plies", "60"]

    def gendata(self, out, *extra):
        return subprocess.run([sys.executable, CLUSTER, "gendata", "--tool", TOOL, "--out", out,
                               "--generation", "test", "--seeds", "5-6", "--chunks", "0-1",
                               "--nworkers", "2"] + list(extra) + ["--"] + self.OPTIONS,
                              capture_output=True, text=True, timeout=180,
                              env=environment(scratch_dir()))

    def test_chunks_are_the_plain_commands_bytes_and_written_once(self):
        out, plain = scratch_dir(), scratch_dir()
        done = self.gendata(out)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        names = ["seed-%d/chunk-%06d.bin" % (s, c) for s in (5, 6) for c in (0, 1)]
        for seed in (5, 6):
            subprocess.run([TOOL, "gendata", "--out", os.path.join(plain, "seed-%d" % seed),
                            "--seed", str(seed), "--chunks", "2"] + self.OPTIONS,
                           check=True, capture_output=True, timeout=120)
        def read(root, name):
            with open(os.path.join(root, name), "rb") as f:
                return f.read()
        for name in names:
            self.assertEqual(read(out, name), read(plain, name), name)
        with open(os.path.join(out, "MANIFEST.sha256")) as f:
            self.assertEqual(f.read(), "".join("%s  %s\n" % (
                hashlib.sha256(read(plain, n)).hexdigest(), n) for n in names))

        # Made again, each chunk is found equal and left as it was.
        stamps = {n: os.stat(os.path.join(out, n)).st_ino for n in names}
        done = self.gendata(out, "--remake")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout.count(" same: "), 4, done.stdout)
        self.assertEqual({n: os.stat(os.path.join(out, n)).st_ino for n in names}, stamps)

        # A chunk that differs from its remake is reported, not overwritten;
        # other settings in the same folder are refused.
        with open(os.path.join(out, names[0]), "wb") as f:
            f.write(b"\0" * 32)
        done = self.gendata(out, "--remake")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("exists with other bytes", done.stdout + done.stderr)
        self.assertEqual(read(out, names[0]), b"\0" * 32)
        self.OPTIONS = self.OPTIONS[:-1] + ["61"]
        done = self.gendata(out)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("holds data of other settings", done.stderr)


OPTIMUM = {"alpha": 120.0, "beta": 30.0}
PARAMS = [{"name": "alpha", "start": 80.0, "c": 10.0, "a": 1900.0, "least": 0, "most": 400},
          {"name": "beta", "start": 60.0, "c": 5.0, "a": 470.0, "least": 0, "most": 100}]


def setup_of(**changes):
    setup = {"params": PARAMS, "seed": 3, "pairs": 6, "big_a": 20.0, "alpha": spsa.ALPHA,
             "gamma": spsa.GAMMA}
    setup.update(changes)
    return setup


def synthetic_play(step):
    """tune_pair's results where the plus side's expected score per game is
    0.5 + 0.5 tanh(f(plus) - f(minus)), f peaking at OPTIMUM; each pair's
    games drawn from its own seed."""
    def f(values):
        return -sum(((values[n] - OPTIMUM[n]) / 40.0) ** 2 for n in OPTIMUM)
    q = 0.5 + 0.5 * math.tanh(f(step["plus"]) - f(step["minus"]))
    results = []
    for pair in step["pairs"]:
        rng = random.Random(pair["seed"])
        points = sum(1.0 if rng.random() < q else 0.0 for _ in range(2))
        results.append({"step": step["k"], "pair": pair["pair"], "plus_points": points})
    return results


def run(setup, path, iterations, play=synthetic_play):
    state = spsa.load_state(path, setup) or spsa.new_state(setup)
    return spsa.tune(setup, state, path, iterations, play, 400, lambda text: None)


class UpdateRuleTest(unittest.TestCase):
    def setUp(self):
        self.folder = scratch_dir()

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_theta_moves_toward_the_optimum_and_steps_follow_the_schedule(self):
        state = run(setup_of(), self.path("s.json"), 300)
        end = spsa.estimate(state, 50)
        for name in OPTIMUM:
            start_gap = abs(PARAMS[0 if name == "alpha" else 1]["start"] - OPTIMUM[name])
            self.assertLess(abs(end[name] - OPTIMUM[name]), start_gap / 3, (name, end))
        # Each step: plus and minus around theta by c_k = c / k^gamma,
        # within the range; no opening twice in an iteration.
        step = spsa.plan_step(setup_of(), {"alpha": 399.5, "beta": 50.0}, 8, 400)
        c8 = 10.0 / 8 ** spsa.GAMMA
        d = step["delta"]["alpha"]
        self.assertEqual(step["plus"]["alpha"], round(min(400, 399.5 + c8 * d)))
        self.assertEqual(step["minus"]["alpha"], round(min(400, 399.5 - c8 * d)))
        self.assertAlmostEqual(step["a"]["beta"], 470.0 / (20.0 + 8) ** spsa.ALPHA)
        openings = [p["opening"] for p in step["pairs"]]
        self.assertEqual(len(set(openings)), len(openings))
        self.assertEqual(step, spsa.plan_step(setup_of(), {"alpha": 399.5, "beta": 50.0}, 8,
                                              400))

    def test_a_stopped_run_resumes_to_the_same_theta(self):
        straight = run(setup_of(), self.path("straight.json"), 12)

        # Stopped in the middle of iteration 6: the file holds iteration 5,
        # and a new run from it ends where the straight one did.
        def stopping(step):
            if step["k"] == 6:
                raise KeyboardInterrupt
            return synthetic_play(step)
        with self.assertRaises(KeyboardInterrupt):
            run(setup_of(), self.path("stopped.json"), 12, stopping)
        with open(self.path("stopped.json")) as f:
            self.assertEqual(json.load(f)["iteration"], 5)
        resumed = run(setup_of(), self.path("stopped.json"), 12)
        self.assertEqual(resumed["theta"], straight["theta"])
        self.assertEqual(resumed["history"], straight["history"])
        with open(self.path("stopped.json")) as f:
            self.assertEqual(json.load(f), json.loads(json.dumps(straight)))

        # Another setup is refused, and a file that is not a state too.
        with self.assertRaisesRegex(ValueError, "another setup \\(seed differ\\)"):
            spsa.load_state(self.path("stopped.json"), setup_of(seed=4))
        with open(self.path("bad.json"), "w") as f:
            f.write("{\"iteration\": ")
        with self.assertRaisesRegex(ValueError, "not a state file"):
            spsa.load_state(self.path("bad.json"), setup_of())

    def test_a_result_returned_twice_or_of_another_step_counts_once(self):
        clean = run(setup_of(), self.path("clean.json"), 8)

        def noisy(step):
            results = synthetic_play(step)
            flipped = [dict(r, plus_points=2.0 - r["plus_points"]) for r in results]
            stale = [dict(r, step=step["k"] - 1, plus_points=2.0) for r in results]
            unfinished = [{"step": step["k"], "pair": 99, "plus_points": None}]
            return results + flipped + stale + unfinished + results
        self.assertEqual(run(setup_of(), self.path("noisy.json"), 8, noisy)["theta"],
                         clean["theta"])
        self.assertEqual(clean["games"], 8 * 6 * 2)

    def test_the_params_file_is_checked(self):
        ranges = {"rfpMargin": (20, 250)}
        cases = [("rfpMargin 80 10 1870\n", None),
                 ("rfpMargin 80 10 1870 30 90 # own range\n", None),
                 ("rfpMargin 80 10\n", "NAME START C A"),
                 ("rfpMargin 80 ten 1870\n", "not a number"),
                 ("rfpMargin 80 0 1870\n", "must be positive"),
                 ("rfpMargin 300 10 1870\n", "outside"),
                 ("rfpMargin 80 10 1870\nRFPMARGIN 80 10 1870\n", "twice"),
                 ("# nothing\n", "no numbers")]
        for text, error in cases:
            with self.subTest(text=text):
                path = self.path("params.txt")
                with open(path, "w") as f:
                    f.write(text)
                if error:
                    with self.assertRaisesRegex(ValueError, error):
                        spsa.read_params(path, ranges)
                else:
                    p = spsa.read_params(path, ranges)[0]
                    self.assertEqual((p["least"], p["most"]),
                                     (30, 90) if "own" in text else (20, 250))


class SpsaOnClusterTest(unittest.TestCase):
    def test_a_tiny_run_on_a_local_cluster_resumes(self):
        # Two iterations of one pair at 300 nodes a move, then the same
        # command to three: it resumes after the second.
        folder = scratch_dir()
        params = os.path.join(folder, "params.txt")
        with open(params, "w") as f:
            f.write("rfpMargin 80 10 1870\nnullBase 3 1 18.7\n")
        state = os.path.join(folder, "state.json")
        env = dict(os.environ, TARN_CLUSTER_CACHE=os.path.join(folder, "cache"),
                   PYTHONDONTWRITEBYTECODE="1")

        def tune(iterations):
            return subprocess.run(
                [sys.executable, os.path.join(SCRIPTS, "spsa.py"), "--params", params,
                 "--state", state, "--iterations", str(iterations), "--pairs", "1",
                 "--nodes", "300", "--max-plies", "16", "--nworkers", "1",
                 "--engine", TARN, "--referee", TOOL, "--option", "Hash=8"],
                capture_output=True, text=True, timeout=150, env=env)
        for iterations, before in ((2, 0), (3, 2)):
            done = tune(iterations)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("iteration %d of %d done" % (before, iterations), done.stdout)
            self.assertIn("spsa: iteration %d/%d: 1 pairs" % (iterations, iterations),
                          done.stdout)
        with open(state) as f:
            saved = json.load(f)
        self.assertEqual((saved["iteration"], saved["games"], len(saved["history"])),
                         (3, 6, 3))
        for h in saved["history"]:
            self.assertEqual(len(h["points"]), 1)
            for name in ("rfpMargin", "nullBase"):
                self.assertGreater((h["plus"][name] - h["minus"][name]) * h["delta"][name],
                                   0, h)


if __name__ == "__main__":
    unittest.main()
