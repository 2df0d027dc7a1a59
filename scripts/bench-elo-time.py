#!/usr/bin/env python3
"""Time per move at set Elos against full strength: the same searches (the
FENs of an openings file, each on a clock of BASE ms + INC ms a move, the
engine's own side to move) with UCI_LimitStrength off and then on at each
UCI_Elo. Prints, per setting, the mean and largest ms from "go" to
"bestmove", the ratio of the mean to full strength's, and how many searches
took longer than the same search at full strength (plus 5 ms for the pipe
and the scheduler).

Usage: scripts/bench-elo-time.py ENGINE [--openings FILE] [--base MS] [--inc MS]
       [--style NAME] [--elos 1000,1400,...]
"""
import argparse
import subprocess
import time


def searches(engine, fens, go, options):
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                         bufsize=1)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def wait_for(word):
        while True:
            line = p.stdout.readline()
            if not line:
                raise SystemExit("engine ended")
            if line.startswith(word):
                return line

    send("uci")
    wait_for("uciok")
    for o in options:
        send(o)
    times = []
    for fen in fens:
        send("ucinewgame")
        send("position fen " + fen)
        send("isready")
        wait_for("readyok")
        t0 = time.monotonic()
        send(go)
        wait_for("bestmove")
        times.append((time.monotonic() - t0) * 1000)
    send("quit")
    p.wait()
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("engine")
    ap.add_argument("--openings", default="scripts/openings.txt")
    ap.add_argument("--base", type=int, default=10000)
    ap.add_argument("--inc", type=int, default=100)
    ap.add_argument("--style", default="Classic")
    ap.add_argument("--elos", default="1000,1400,1700,2000,2300,2600")
    args = ap.parse_args()
    fens = [l.split(";")[0].strip() for l in open(args.openings) if l.strip() and l[0] != "#"]
    go = "go wtime %d btime %d winc %d binc %d" % (args.base, args.base, args.inc, args.inc)
    style = ["setoption name Style value " + args.style]
    full = searches(args.engine, fens, go, style)
    print("%d searches of '%s', style %s" % (len(fens), go, args.style))
    print("%-14s %9s %9s %14s %18s" % ("setting", "mean ms", "max ms", "mean / full", "slower than full"))
    print("%-14s %9.1f %9.1f %14.2f %18s" % ("full strength", sum(full) / len(full), max(full), 1.0,
                                           "-"))
    for elo in args.elos.split(","):
        t = searches(args.engine, fens, go, style + [
            "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value " + elo])
        slower = sum(1 for a, b in zip(t, full) if a > b + 5)
        print("%-14s %9.1f %9.1f %14.2f %18d" % ("UCI_Elo " + elo, sum(t) / len(t), max(t),
                                               sum(t) / sum(full), slower))


if __name__ == "__main__":
    main()
