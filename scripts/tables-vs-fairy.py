#!/usr/bin/env python3
"""Compares the endgame tables with Fairy-Stockfish's search.

    tables-vs-fairy.py DIR [--count N] [--seed S] [--movetime MS] [--jobs J]
                       [--fens FILE] [--tool build/tarn-tool] [--engine /usr/games/fairy-stockfish]

Takes N random positions of the tables in DIR (tarn-tool tables sample), or
the positions of FILE (one FEN a line, looked up with tarn-tool tables probe),
lets Fairy-Stockfish search each for MS milliseconds on one thread, and
checks its score against the table's: where it reports a mate for either
side, the table has the same side winning in no more moves; where the table
says draw, it reports no mate. Prints each disagreement and a summary line;
exits 1 on any disagreement.
"""
import argparse
import concurrent.futures
import re
import subprocess
import sys

SCORE = re.compile(r"\bscore (cp|mate) (-?\d+)")


def fairy_score(engine, fen, movetime):
    """('mate', n) or ('cp', n) of the deepest info line, side to move's view."""
    fen = fen.replace("N", "M").replace("n", "m")
    commands = ("uci\nsetoption name UCI_Variant value knightmate\nisready\n"
                f"position fen {fen}\ngo movetime {movetime}\n")
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    proc.stdin.write(commands)
    proc.stdin.flush()
    last = None
    for line in proc.stdout:
        m = SCORE.search(line)
        if m and line.startswith("info") and " pv " in line:
            last = (m.group(1), int(m.group(2)))
        if line.startswith("bestmove"):
            break
    proc.stdin.write("quit\n")
    proc.stdin.close()
    proc.wait(timeout=10)
    return last


def check(table, score):
    """None when they agree, else the disagreement's text."""
    kind, moves = (table.split() + ["0"])[:2]
    moves = int(moves)
    if score is None:
        return None if kind != "loss" or moves > 0 else None
    unit, n = score
    if unit != "mate":
        return None
    if kind == "draw":
        return f"the table says draw, Fairy-Stockfish mate {n}"
    if kind == "win" and not (n > 0 and n >= moves):
        return f"the table says win in {moves}, Fairy-Stockfish mate {n}"
    if kind == "loss" and not (n <= 0 and -n >= moves):
        return f"the table says mated in {moves}, Fairy-Stockfish mate {n}"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--movetime", type=int, default=1000)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--tool", default="build/tarn-tool")
    ap.add_argument("--engine", default="/usr/games/fairy-stockfish")
    ap.add_argument("--fens")
    a = ap.parse_args()
    if a.fens:
        samples = []
        with open(a.fens, encoding="utf-8") as f:
            for fen in (line.strip() for line in f):
                if not fen:
                    continue
                first = subprocess.run([a.tool, "tables", "probe", a.dir, fen], check=True,
                                       capture_output=True, text=True).stdout.splitlines()[0]
                m = re.search(r"mate[sd] in (\d+) moves", first)
                kind = "draw" if m is None else ("win" if ": win" in first else "loss")
                samples.append([fen, kind if m is None else f"{kind} {m.group(1)}"])
    else:
        out = subprocess.run([a.tool, "tables", "sample", a.dir, str(a.count), str(a.seed)],
                             check=True, capture_output=True, text=True).stdout
        samples = [line.split(";") for line in out.splitlines() if ";" in line]
    counts = {"win": 0, "loss": 0, "draw": 0}
    mates = same = 0
    bad = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        scores = list(pool.map(lambda s: fairy_score(a.engine, s[0], a.movetime), samples))
    for (fen, table), score in zip(samples, scores):
        counts[table.split()[0]] += 1
        if score and score[0] == "mate":
            mates += 1
            kind, moves = (table.split() + ["0"])[:2]
            if kind != "draw" and abs(score[1]) == int(moves):
                same += 1
        why = check(table, score)
        if why:
            bad.append(f"{fen}: {why}")
    for line in bad:
        print(line)
    print(f"{len(samples)} positions ({counts['win']} won, {counts['loss']} lost, "
          f"{counts['draw']} drawn by the tables), Fairy-Stockfish at {a.movetime} ms: "
          f"{mates} mates reported, {same} of the table's length, {len(bad)} disagreements")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
