#!/usr/bin/env python3
"""How long a UCI engine takes to answer "isready" after the table changes:
after "setoption name Hash" at a size (default: the largest the engine takes,
half of the physical memory), after a search has filled part of it, and after
"ucinewgame" and "Clear Hash" on the filled table. Prints each wait in ms, and
whether the engine took the size or refused it (its "info string").

Usage: scripts/bench-hash.py ENGINE [--mb N] [--search-ms MS] [--style NAME]
"""
import argparse
import os
import subprocess
import time


def physical_mb():
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 1000000


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("engine")
    ap.add_argument("--mb", type=int, default=0, help="table size, MB (default half the memory)")
    ap.add_argument("--search-ms", type=int, default=3000, help="the search that fills it")
    ap.add_argument("--style", default="Classic")
    args = ap.parse_args()
    mb = args.mb or physical_mb() // 2
    p = subprocess.Popen([args.engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                         bufsize=1)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def wait_for(word):
        seen = []
        while True:
            line = p.stdout.readline()
            if not line:
                raise SystemExit("engine ended before '%s'" % word)
            seen.append(line.rstrip("\n"))
            if line.startswith(word):
                return seen

    def ready_after(commands):
        t0 = time.monotonic()
        for c in commands:
            send(c)
        send("isready")
        seen = wait_for("readyok")
        return (time.monotonic() - t0) * 1000, seen

    send("uci")
    wait_for("uciok")
    send("setoption name Style value " + args.style)
    ms, seen = ready_after(["setoption name Hash value %d" % mb])
    said = [l for l in seen if l.startswith("info string")]
    print("physical memory %d MB; Hash %d MB: %s; isready answered after %.1f ms" % (
        physical_mb(), mb, said[0] if said else "taken", ms))
    send("position startpos")
    send("go movetime %d" % args.search_ms)
    hashfull = [l for l in wait_for("bestmove") if " hashfull " in l]
    full = hashfull[-1].split(" hashfull ")[1].split()[0] if hashfull else "?"
    print("a search of %d ms filled %s per mille" % (args.search_ms, full))
    ms, _ = ready_after(["ucinewgame"])
    print("ucinewgame on the filled table: isready answered after %.1f ms" % ms)
    send("position startpos")
    send("go movetime %d" % args.search_ms)
    wait_for("bestmove")
    ms, _ = ready_after(["setoption name Clear Hash"])
    print("Clear Hash on the filled table: isready answered after %.1f ms" % ms)
    send("quit")
    p.wait()


if __name__ == "__main__":
    main()
