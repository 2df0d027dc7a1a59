#!/usr/bin/python3
"""Balanced Knightmate endings of six and seven men, as openings for matches
that test the endgame (the tables come in after a capture or two).

    scripts/make-endings.py [--count 400] [--seed 1] [--depth 12] [--margin 60]
        [-j N] [--out scripts/endings-400.txt]

Each position: the two royal knights and four or five other men of one of the
material sets below, placed at random (pawns on ranks 2-7, no castling, no en
passant), either side to move; kept when neither royal knight is in check
(checked here: Tarn's FEN reader, and so its referee, takes a position whose
side not to move is in check), the referee takes it and the game is not
over, and Fairy-Stockfish at --depth scores the side to move within
+-margin centipawns (no mate).  One FEN a line, commoner as M/m.
"""
import argparse
import os
import random
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# White's men and Black's, besides the royal knights (M: commoner).
SETS = [("RP", "RP"), ("RP", "BP"), ("RP", "MP"), ("BP", "MP"), ("MP", "MP"),
        ("BP", "BP"), ("QP", "QP"), ("PPP", "PP"), ("PP", "PP"), ("RPP", "RP"),
        ("BPP", "BP"), ("MPP", "MP"), ("BPP", "MP"), ("RB", "RM"), ("RM", "RB"),
        ("QP", "RB"), ("BM", "BP"), ("RPP", "RB"), ("MPP", "BP"), ("QM", "QB")]

KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
STEPS = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacked(board, square, by_white):
    """Whether a man of by_white's side attacks square (rank, file) on board
    (board[rank][file]: a FEN letter or None; M: commoner, K: royal knight)."""
    r, f = square
    for rr in range(8):
        for ff in range(8):
            c = board[rr][ff]
            if c is None or c.isupper() != by_white:
                continue
            p, dr, df = c.upper(), r - rr, f - ff
            if p == "K" and (dr, df) in KNIGHT:
                return True
            if p == "M" and (dr, df) in STEPS:
                return True
            if p == "P" and dr == (1 if by_white else -1) and abs(df) == 1:
                return True
            lines = (STEPS[:4] if p in "QR" else []) + (STEPS[4:] if p in "QB" else [])
            for sr, sf in lines:
                x, y = rr + sr, ff + sf
                while 0 <= x < 8 and 0 <= y < 8:
                    if (x, y) == square:
                        return True
                    if board[x][y] is not None:
                        break
                    x, y = x + sr, y + sf
    return False


def random_fen(rng):
    white, black = rng.choice(SETS)
    if rng.random() < 0.5:
        white, black = black, white
    board = [[None] * 8 for _ in range(8)]
    free = [(r, f) for r in range(8) for f in range(8)]
    rng.shuffle(free)

    def put(piece):
        for i, (r, f) in enumerate(free):
            if piece.upper() == "P" and not 1 <= r <= 6:
                continue
            board[r][f] = piece
            del free[i]
            return (r, f)
        raise RuntimeError("no square")

    wk, bk = put("K"), put("k")
    if any((wk[0] + dr, wk[1] + df) == bk for dr, df in KNIGHT):
        return None  # one royal knight attacks the other
    for piece in white:
        put(piece)
    for piece in black:
        put(piece.lower())
    # Neither royal knight in check: not the side to move's (the ending
    # would start with a forced reply), and not the other's (no legal
    # position; Tarn's FEN reader, like the referee's, takes one).
    if attacked(board, wk, False) or attacked(board, bk, True):
        return None
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            if board[r][f] is None:
                empty += 1
            else:
                row += (str(empty) if empty else "") + board[r][f]
                empty = 0
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + " " + rng.choice("wb") + " - - 0 1"


class Referee:
    def __init__(self, tool):
        self.p = subprocess.Popen([tool, "referee"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        return self.p.stdout.readline().strip()

    def usable(self, fen):
        return self.ask("position fen " + fen) == "ok" and self.ask("status") == "ongoing"


class Fairy:
    def __init__(self, program):
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name UCI_Variant value knightmate")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("Fairy-Stockfish ended")
            lines.append(line.strip())
            if line.split()[:1] == [word]:
                return lines

    def score(self, fen, depth):
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("go depth %d" % depth)
        score = None
        for line in self.wait("bestmove"):
            words = line.split()
            if "score" in words:
                i = words.index("score")
                score = (words[i + 1], int(words[i + 2]))
        return score


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--count", type=int, default=400)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--margin", type=int, default=60)
    ap.add_argument("-j", "--jobs", type=int, default=2)
    ap.add_argument("--tool", default=os.path.join(ROOT, "build", "tarn-tool"))
    ap.add_argument("--fairy", default="/usr/games/fairy-stockfish")
    ap.add_argument("--out", default=os.path.join(HERE, "endings-400.txt"))
    args = ap.parse_args(argv)
    rng = random.Random(args.seed)
    referee = Referee(args.tool)
    candidates, seen = [], set()
    while len(candidates) < args.count * 12:
        fen = random_fen(rng)
        if fen and fen not in seen and referee.usable(fen):
            seen.add(fen)
            candidates.append(fen)
    lock = threading.Lock()
    kept = {}
    tried = [0]

    def work(part):
        fairy = Fairy(args.fairy)
        for i, fen in part:
            with lock:
                if len(kept) >= args.count and i > max(kept):
                    break
            kind, value = fairy.score(fen.replace("N", "M").replace("n", "m"), args.depth)
            with lock:
                tried[0] += 1
                if kind == "cp" and abs(value) <= args.margin:
                    kept[i] = fen
        fairy.send("quit")

    numbered = list(enumerate(candidates))
    parts = [numbered[k::args.jobs] for k in range(args.jobs)]
    with ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(work, parts))
    chosen = [kept[i] for i in sorted(kept)][:args.count]
    if len(chosen) < args.count:
        sys.exit("make-endings: only %d balanced positions of %d tried" % (len(chosen), tried[0]))
    with open(args.out + ".tmp", "w") as f:
        f.write("# Knightmate endings: %d positions of 6 and 7 men (royal knights included), placed\n"
                "# at random from scripts/make-endings.py's material sets, kept when legal, no side in\n"
                "# check, and Fairy-Stockfish (depth %d) scores the side to move within +-%d cp.\n"
                "# Made by scripts/make-endings.py --seed %d --depth %d --margin %d.\n"
                "# Commoner: M/m.\n" % (args.count, args.depth, args.margin, args.seed,
                                        args.depth, args.margin))
        for fen in chosen:
            f.write(fen.replace("N", "M").replace("n", "m") + "\n")
    os.replace(args.out + ".tmp", args.out)
    print("make-endings: %d positions (%d tried) in %s" % (len(chosen), tried[0], args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
