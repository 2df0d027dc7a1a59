#!/usr/bin/python3
"""The strong search with and without the endgame tables on a few endings.

    scripts/bench-tables-search.py TABLES [--movetime MS] [--engine build/tarn] [FEN ...]

For each position, one search with `TableFolder` set to TABLES and one
without (`<empty>`), `go movetime MS` (default 3000) on one thread: the
first line that shows a mate (score, depth, time, nodes), the last line
(score, depth, nodes) and the move played. Without FENs, the positions of
docs/tables.md ("In the engine").
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

POSITIONS = [
    "8/8/8/8/8/1r6/2k5/1K4Q1 w - - 0 1",       # KQvKR, mate in 27
    "1k6/R7/8/8/8/8/8/2K4n w - - 0 1",         # KRvKN, mate in 11
    "8/8/8/8/8/6P1/8/K4k2 w - - 0 1",          # KPvK, mate in 18
    "8/8/8/2Q5/3K2k1/8/6p1/8 b - - 0 1",       # KQvKP, the pawn's side mates in 19
    "5k2/8/8/5r2/8/8/1Q1K4/8 b - - 0 1",       # KQvKR, a draw by one move alone
    "8/3b1k2/8/8/8/B2K4/6B1/8 w - - 0 1",      # KBBvKB, mate in 49
    "8/3b1k2/8/8/8/B2K4/6B1/8 w - - 10 1",     # the same, the mate beyond the count
    "8/8/2b3k1/8/8/8/3B4/K2B4 w - - 0 1",      # KBBvKB, mate in 115: the rule spoils it
]


def field(line, name):
    m = re.search(r" %s (-?\S+)" % name, line or "")
    return m.group(1) if m else "-"


def score(line):
    m = re.search(r" score (mate|cp) (-?\d+)", line or "")
    return "%s %s" % (m.group(1), m.group(2)) if m else "-"


def search(engine, folder, fen, movetime):
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write("uci\nsetoption name Style value Strong\n"
                  "setoption name TableFolder value %s\nisready\n" % folder)
    p.stdin.flush()
    for line in p.stdout:
        if line.startswith("readyok"):
            break
    p.stdin.write("position fen %s\ngo movetime %d\n" % (fen, movetime))
    p.stdin.flush()
    first = last = None
    best = "-"
    for line in p.stdout:
        if line.startswith("info depth"):
            last = line
            if first is None and " score mate " in line:
                first = line
        if line.startswith("bestmove"):
            best = line.split()[1]
            break
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait()
    return first, last, best


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("tables")
    ap.add_argument("fens", nargs="*")
    ap.add_argument("--movetime", type=int, default=3000)
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "tarn"))
    args = ap.parse_args(argv)
    for fen in args.fens or POSITIONS:
        for label, folder in (("tables", os.path.abspath(args.tables)), ("none", "<empty>")):
            first, last, best = search(args.engine, folder, fen, args.movetime)
            print("%s | %-6s | first mate: %s depth %s time %s nodes %s | last: %s depth %s "
                  "nodes %s | bestmove %s" % (
                      fen, label, score(first), field(first, "depth"), field(first, "time"),
                      field(first, "nodes"), score(last), field(last, "depth"),
                      field(last, "nodes"), best), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
