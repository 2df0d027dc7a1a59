#!/usr/bin/python3
"""Figures of the cluster (scripts/cluster.py), each printed by one command:

    scripts/bench-cluster.py speed [--workers 1,4] [--games 200] [--tc 1+0.01] [MATCH OPTIONS]
        the same match on a local cluster of each number of workers: games
        per minute (the wall time includes starting the cluster)
    scripts/bench-cluster.py kill [--games 40] [--tc 1+0.01] [MATCH OPTIONS]
        a match on a scheduler and two worker processes; when half its games
        are in, one worker (with its nanny) is killed: the games counted, the
        unfinished ones, and whether each game number came once
    scripts/bench-cluster.py chunks [--seeds 1-2] [--chunks 0-3] [-- GENDATA OPTIONS]
        chunks made by `cluster.py gendata` on a local cluster and by the
        plain `tarn-tool gendata`, compared byte for byte

MATCH OPTIONS go to scripts/match.py (default: build/tarn against itself).
Everything runs under nice -n 19, in a scratch folder removed at the end
(--keep DIR keeps it).
"""
import argparse
import filecmp
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PY = sys.executable
TOOL = os.path.join(ROOT, "build", "tarn-tool")
TARN = os.path.join(ROOT, "build", "tarn")


def nice(argv):
    return ["nice", "-n", "19"] + argv


def summary(text):
    line = [l for l in text.splitlines() if l.startswith("match: ")][-1]
    return dict(w.split("=", 1) for w in line.split()[1:])


def match_argv(out, args, extra):
    engines = extra or ["--engine1", TARN, "--engine2", TARN]
    return nice([PY, os.path.join(HERE, "match.py"), "--out", out, "--games", str(args.games),
                 "--tc", args.tc, "--report", "0", "--referee", TOOL] + engines)


def speed(args, extra, scratch):
    for n in [int(x) for x in args.workers.split(",")]:
        done = subprocess.run(match_argv(os.path.join(scratch, "speed-%d" % n), args, extra) +
                              ["--cluster", "-j", str(n)], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(done.stdout[-2000:] + done.stderr[-2000:])
        f = summary(done.stdout)
        games, wall = int(f["games"]), float(f["wall"])
        print("%d worker(s): %d games in %.1f s, %.2f games a minute; unfinished %s, "
              "time losses %s, illegal %s, crashes %s" % (
                  n, games, wall, 60.0 * games / wall, f["unfinished"], f["time"],
                  f["illegal"], f["crash"]), flush=True)


class Piece:
    def __init__(self, argv, word):
        self.proc = subprocess.Popen(nice(argv), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True,
                                     start_new_session=True)
        self.word = word

    def ready(self):
        line = self.proc.stdout.readline()
        if not line.startswith(self.word + ": "):
            sys.exit("%s did not start: %r" % (self.word, line))
        return line.split(": ", 1)[1].strip()

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


def kill(args, extra, scratch):
    cluster = os.path.join(HERE, "cluster.py")
    sched = Piece([PY, cluster, "scheduler", "--port", "0"], "scheduler")
    address = sched.ready()
    workers = [Piece([PY, cluster, "worker", address, "--nworkers", "1", "--cache",
                      os.path.join(scratch, "cache-%d" % i)], "workers") for i in (1, 2)]
    for w in workers:
        w.ready()
    out = os.path.join(scratch, "kill")
    proc = subprocess.Popen(match_argv(out, args, extra) + ["--cluster", address],
                            stdout=subprocess.PIPE, text=True)
    lines, killed_at = [], None
    try:
        for line in proc.stdout:
            lines.append(line.rstrip("\n"))
            words = line.split()
            if killed_at is None and words[:1] and words[0].isdigit():
                if sum(1 for l in lines if l.split()[:1] and l.split()[0].isdigit()) \
                        >= args.games // 2:
                    work = os.path.join(scratch, "cache-2", "work")
                    playing = [n for n in os.listdir(work) if n.startswith("pair-")] \
                        if os.path.isdir(work) else []
                    workers[1].kill()
                    killed_at = time.strftime("%H:%M:%S")
                    print("killed worker 2 after %d of %d games, at %s, while it played %d "
                          "pair(s)" % (args.games // 2, args.games, killed_at, len(playing)),
                          flush=True)
        proc.wait()
    finally:
        for p in workers + [sched]:
            p.kill()
    f = summary("\n".join(lines))
    numbers = [int(l.split()[0]) for l in lines if l.split()[:1] and l.split()[0].isdigit()]
    pgns = sorted(n for n in os.listdir(os.path.join(out, "games")) if n.endswith(".pgn"))
    print("match: %s games counted, %s unfinished, %d game lines, %d distinct numbers "
          "(1..%d: %s), %d PGN files; wins %s draws %s losses %s; faults: time %s illegal %s "
          "crash %s" % (
              f["games"], f["unfinished"], len(numbers), len(set(numbers)), args.games,
              "all" if sorted(numbers) == list(range(1, args.games + 1)) else "not all",
              len(pgns), f["wins"], f["draws"], f["losses"], f["time"], f["illegal"], f["crash"]))


def chunks(args, extra, scratch):
    options = extra[1:] if extra[:1] == ["--"] else extra
    options = options or ["--nodes", "5000", "--openings",
                          os.path.join(os.path.dirname(ROOT), "shared", "tools", "openings.txt")]
    on = os.path.join(scratch, "cluster")
    began = time.monotonic()
    done = subprocess.run(nice([PY, os.path.join(HERE, "cluster.py"), "gendata", "--tool", TOOL,
                                "--out", on, "--generation", "bench", "--seeds", args.seeds,
                                "--chunks", args.chunks, "--nworkers", str(args.nworkers),
                                "--"] + options), capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(done.stdout[-2000:] + done.stderr[-2000:])
    cluster_wall = time.monotonic() - began
    first, _, last = args.seeds.partition("-")
    c_first, _, c_last = args.chunks.partition("-")
    seeds = range(int(first), int(last or first) + 1)
    plain = os.path.join(scratch, "plain")
    began = time.monotonic()
    procs = [subprocess.Popen(nice([TOOL, "gendata", "--out", os.path.join(plain, "seed-%d" % s),
                                    "--seed", str(s), "--chunks", str(int(c_last or c_first) + 1)]
                                   + options), stderr=subprocess.DEVNULL) for s in seeds]
    for p in procs:
        p.wait()
    plain_wall = time.monotonic() - began
    same = differ = size = 0
    for s in seeds:
        for c in range(int(c_first), int(c_last or c_first) + 1):
            name = os.path.join("seed-%d" % s, "chunk-%06d.bin" % c)
            a, b = os.path.join(on, name), os.path.join(plain, name)
            if os.path.exists(a) and os.path.exists(b) and filecmp.cmp(a, b, shallow=False):
                same += 1
                size += os.path.getsize(a)
            else:
                differ += 1
                print("differs: %s" % name)
    print("chunks: %d equal byte for byte (%d bytes, %d positions), %d differ; cluster of %d "
          "workers %.1f s, plain command (one process a seed) %.1f s" % (
              same, size, size // 32, differ, args.nworkers, cluster_wall, plain_wall))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", choices=("speed", "kill", "chunks"))
    ap.add_argument("--workers", default="1,4", help="speed: worker counts (default 1,4)")
    ap.add_argument("--games", type=int, default=None, help="games (speed 200, kill 40)")
    ap.add_argument("--tc", default="1+0.01", help="time control (default 1+0.01)")
    ap.add_argument("--seeds", default="1-2", help="chunks: seeds (default 1-2)")
    ap.add_argument("--chunks", default="0-3", help="chunks: chunk numbers (default 0-3)")
    ap.add_argument("--nworkers", type=int, default=4, help="chunks: workers (default 4)")
    ap.add_argument("--keep", help="keep the matches and chunks in this folder")
    args, extra = ap.parse_known_args(argv)
    if args.games is None:
        args.games = 200 if args.what == "speed" else 40
    scratch = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="bench-cl-")
    os.makedirs(scratch, exist_ok=True)
    os.environ.setdefault("TARN_CLUSTER_CACHE", os.path.join(scratch, "cache"))
    try:
        {"speed": speed, "kill": kill, "chunks": chunks}[args.what](args, extra, scratch)
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
