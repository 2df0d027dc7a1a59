#!/usr/bin/env python3
"""Search speed: `tarn-tool bench` (fixed depth, the node signature and nps),
then the same positions searched for the same time by tarn (UCI), Fairy-Max
(xboard, knightmate) and Fairy-Stockfish (UCI, knightmate, 1 thread), each
engine's nodes per second from its own last thinking line, and the ratios."""
import os
import re
import subprocess
import sys
import tempfile
import time

FAIRYMAX = "/usr/games/fairymax"
STOCKFISH = "/usr/games/fairy-stockfish"
SECONDS = 2.0  # thinking time per position and engine


class Child:
    def __init__(self, argv):
        self.dir = tempfile.TemporaryDirectory()
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0, cwd=self.dir.name)
        self.buf = b""

    def send(self, text):
        self.p.stdin.write(text.encode())

    def read_until(self, pattern, timeout=60):
        """Output up to and including the first match of the regex pattern."""
        rx = re.compile(pattern.encode(), re.M)
        end = time.monotonic() + timeout
        while True:
            m = rx.search(self.buf)
            if m:
                out, self.buf = self.buf[:m.end()], self.buf[m.end():]
                return out.decode(errors="replace")
            if time.monotonic() > end:
                raise RuntimeError("timeout waiting for " + pattern)
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("engine ended")
            self.buf += chunk

    def close(self, quit_cmd="quit\n"):
        try:
            self.send(quit_cmd)
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()
        self.dir.cleanup()


def uci_nps(out):
    """nodes and ms of the last info line that has both."""
    nodes = ms = 0
    for line in out.splitlines():
        t = re.search(r"\btime (\d+)", line)
        n = re.search(r"\bnodes (\d+)", line)
        if t and n:
            ms, nodes = int(t.group(1)), int(n.group(1))
    return nodes, ms


def tarn_run(binary, fens):
    e = Child([binary])
    e.send("uci\n")
    e.read_until(r"^uciok")
    total_nodes = total_ms = 0
    for fen in fens:
        e.send("ucinewgame\nposition fen %s\ngo movetime %d\n" % (fen, SECONDS * 1000 + 200))
        nodes, ms = uci_nps(e.read_until(r"^bestmove .*$"))
        total_nodes += nodes
        total_ms += ms
    e.close()
    return total_nodes, total_ms


def stockfish_run(fens):
    e = Child([STOCKFISH])
    e.send("uci\nsetoption name UCI_Variant value knightmate\nsetoption name Threads value 1\n"
           "setoption name Hash value 16\nisready\n")
    e.read_until(r"^readyok")
    total_nodes = total_ms = 0
    for fen in fens:
        board, rest = fen.split(" ", 1)
        board = board.translate(str.maketrans("Nn", "Mm"))
        e.send("ucinewgame\nposition fen %s %s\ngo movetime %d\n" % (board, rest, SECONDS * 1000))
        nodes, ms = uci_nps(e.read_until(r"^bestmove .*$"))
        total_nodes += nodes
        total_ms += ms
    e.close()
    return total_nodes, total_ms


def fairymax_setup(fen):
    """xboard edit commands for fen. In Fairy-Max's Knightmate the royal
    piece is entered as N and the commoner as K."""
    board, side = fen.split()[:2]
    white, black = [], []
    for r, row in enumerate(board.split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
                continue
            letter = {"k": "N", "n": "K", "m": "K"}.get(c.lower(), c.upper())
            (white if c.isupper() else black).append("%s%s%d" % (letter, "abcdefgh"[f], 8 - r))
            f += 1
    cmds = ["new", "force", "edit", "#"] + white + ["c"] + black + ["."]
    if side == "b":
        cmds.append("black")
    return "\n".join(cmds) + "\n"


def fairymax_run(fens):
    e = Child([FAIRYMAX])
    e.send("xboard\nprotover 2\n")
    e.read_until(r"feature done=1")
    e.send("variant knightmate\n")
    total_nodes = total_cs = 0
    for fen in fens:
        e.send(fairymax_setup(fen) + "post\nst %d\ngo\n" % round(SECONDS))
        out = e.read_until(r"^move .*$")
        nodes = cs = 0
        for line in out.splitlines():
            m = re.match(r"^\s*\d+\s+-?\d+\s+(\d+)\s+(\d+)", line)
            if m:
                cs, nodes = int(m.group(1)), int(m.group(2))
        total_nodes += nodes
        total_cs += cs
    e.close()
    return total_nodes, total_cs * 10


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    tool = os.path.abspath(os.path.join(build, "tarn-tool"))
    tarn = os.path.abspath(os.path.join(build, "tarn"))
    out = subprocess.run([tool, "bench"], capture_output=True, text=True, check=True).stdout
    print(out, end="")
    fens = [line.split("nodes", 1)[1].strip() for line in out.splitlines()
            if re.match(r"^\s*\d+ ", line)]
    bench_nps = int(re.search(r"bench: \d+ nodes (\d+) nps", out).group(1))

    print("\nSame %d positions, %.1f s each, nodes per second from each engine's last "
          "thinking line:" % (len(fens), SECONDS))
    rows = [("tarn", tarn_run(tarn, fens))]
    if os.access(FAIRYMAX, os.X_OK):
        rows.append(("Fairy-Max", fairymax_run(fens)))
    if os.access(STOCKFISH, os.X_OK):
        rows.append(("Fairy-Stockfish", stockfish_run(fens)))
    nps = {}
    for name, (nodes, ms) in rows:
        nps[name] = nodes * 1000 // ms if ms else 0
        print("%-16s %12d nodes %8d ms %10d nps" % (name, nodes, ms, nps[name]))
    for name in ("Fairy-Max", "Fairy-Stockfish"):
        if nps.get(name):
            print("tarn / %-16s %.2f (same time), %.2f (tarn-tool bench nps)" %
                  (name, nps["tarn"] / nps[name], bench_nps / nps[name]))


if __name__ == "__main__":
    main()
