#!/usr/bin/env python3
"""A UCI engine that misbehaves on purpose, for the match runner's tests.

    fake_engine.py TARN_TOOL [--illegal-at N] [--sleep-at N] [--exit-at N] [--mute]

It plays the first legal move (in the order of `tarn-tool referee`'s list) at
once, except at its own move N: --illegal-at answers a move that is never
legal, --sleep-at sleeps 3 s before answering (past any short clock), and
--exit-at exits without answering.  --mute never answers "uci".  Its node
count is $FAKE_ENGINE_NODES (default 1), to make a worker's copy differ.
"""
import argparse
import os
import subprocess
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--illegal-at", type=int, default=0)
    ap.add_argument("--sleep-at", type=int, default=0)
    ap.add_argument("--exit-at", type=int, default=0)
    ap.add_argument("--mute", action="store_true")
    args = ap.parse_args()
    rules = subprocess.Popen([args.tool, "referee"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True, bufsize=1)

    def ask(line):
        rules.stdin.write(line + "\n")
        return rules.stdout.readline().split()

    def answer(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    played = 0
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "uci" and not args.mute:
            answer("id name fake")
            answer("uciok")
        elif words[0] == "isready":
            answer("readyok")
        elif words[0] == "position":
            ask(line.strip())
        elif words[0] == "go":
            played += 1
            if played == args.exit_at:
                return 3
            if played == args.sleep_at:
                time.sleep(3)
            legal = ask("legal")[1:]
            move = "a1a1" if played == args.illegal_at else legal[0]
            answer("info depth 1 score cp 0 nodes " + os.environ.get("FAKE_ENGINE_NODES", "1"))
            answer("bestmove " + move)
        elif words[0] == "quit":
            break
    return 0


if __name__ == "__main__":
    sys.exit(main())
