#!/usr/bin/python3
"""End-to-end tests of scripts/cluster.py and of scripts/match.py --cluster,
on schedulers and workers started on 127.0.0.1.

    TARN=build/tarn TARN_TOOL=build/tarn-tool /usr/bin/python3 tests/cluster_test.py [Case ...]

Exits with status 77 (ctest: skipped) when this Python lacks Debian's
python3-distributed.
"""
import hashlib
import os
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


if __name__ == "__main__":
    unittest.main()
