#!/usr/bin/python3
"""Games from endgame-table positions: does Tarn convert the won ones within
the fifty-move rule and hold the drawn ones?

    scripts/tables-games.py --tables DIR [--won 100] [--drawn 100] [--seed 1]
        [--tc 10+0.1] [-j N] [--out FOLDER] [--engine build/tarn]
        [--no-tables] [--opponent /usr/games/fairy-stockfish]

Positions are drawn at random from the tables of DIR (`tarn-tool tables
sample`, which gives each one's mate distance): "won" positions are wins for
the side to move of at least --min-moves and at most 50 moves to mate (so
won under the fifty-move rule from any count); "drawn" ones are draws (drawn
without the rule, so with it too) in which both sides have a man besides the
royal knight (so that either could go wrong).  Each
set is played by scripts/match.py as its openings, Tarn (Style Strong, with
the tables unless --no-tables) against the opponent, both colours: of a won
position, the game where Tarn has the winning side counts (a win is a
conversion); of a drawn one, both games count (Tarn must not lose).

Prints each set's tally and writes FOLDER/won.txt, FOLDER/drawn.txt (the
positions), FOLDER/won/, FOLDER/drawn/ (match.py's output) and
FOLDER/summary.txt.
"""
import argparse
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def men_of(fen):
    board = fen.split()[0]
    white = sum(1 for c in board if c.isupper() and c != "K")
    black = sum(1 for c in board if c.islower() and c != "k")
    return white, black


def choose(tool, tables, want_won, want_drawn, min_moves, seed):
    """The positions of both sets, drawn in a seeded order."""
    won, drawn = [], []
    rng = random.Random(seed)
    batch = 0
    while (len(won) < want_won or len(drawn) < want_drawn) and batch < 50:
        # One large batch: each batch reads every table of the folder.
        out = subprocess.run([tool, "tables", "sample", tables,
                              str(max(4000, 50 * (want_won + want_drawn))),
                              str(rng.randrange(1, 1 << 30))],
                             capture_output=True, text=True, timeout=3600, check=True)
        batch += 1
        lines = out.stdout.splitlines()
        rng.shuffle(lines)
        for line in lines:
            fen, _, what = line.partition(";")
            white, black = men_of(fen)
            if what.startswith("win ") and len(won) < want_won:
                # A mate within 50 moves comes within the rule from any count.
                if min_moves <= int(what.split()[1]) <= 50:
                    won.append((fen, what))
            elif what == "draw" and len(drawn) < want_drawn and white and black:
                # Drawn without the rule, so drawn with it.
                drawn.append((fen, what))
    return won, drawn


def play(args, name, positions):
    path = os.path.join(args.out, name + ".txt")
    with open(path, "w") as f:
        for fen, what in positions:
            f.write("%s;%s\n" % (fen, what))
    options = ["--option1", "Style=Strong"]
    if not args.no_tables:
        options += ["--option1", "%s=%s" % (args.table_option, os.path.abspath(args.tables))]
    cmd = [sys.executable, os.path.join(HERE, "match.py"), "--engine1", args.engine,
           "--name1", "Tarn", "--engine2", args.opponent, "--name2", "Opponent",
           "--option2", "UCI_Variant=knightmate", "--tc", args.tc, "-j", str(args.jobs),
           "--openings", path, "--games", str(2 * len(positions)),
           "--out", os.path.join(args.out, name)] + options
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return read_games(os.path.join(args.out, name, "games.pgn"))


def read_games(pgn):
    """The tags of each game of a PGN file."""
    with open(pgn) as f:
        text = f.read()
    games = []
    for block in re.split(r"\n(?=\[Event )", text):
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]$', block, re.M))
        if "Result" in tags and "FEN" in tags:
            games.append(tags)
    return games


def tally(games, won):
    """(counted games, good results, faults of Tarn, the bad ones)."""
    counted, good, bad = 0, 0, []
    for g in games:
        tarn_white = g.get("White") == "Tarn"
        stm_white = g["FEN"].split()[1] == "w"
        result = g["Result"]
        tarn_score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(result)
        if tarn_score is not None and not tarn_white:
            tarn_score = 1.0 - tarn_score
        if won:
            if tarn_white != stm_white:
                continue  # the opponent had the winning side
            counted += 1
            ok = tarn_score == 1.0
        else:
            counted += 1
            ok = tarn_score is not None and tarn_score >= 0.5
        if ok:
            good += 1
        else:
            bad.append("%s %s (Tarn %s) %s" % (g["FEN"], result,
                                               "white" if tarn_white else "black",
                                               g.get("Termination", "")))
    return counted, good, bad


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tables", required=True, help="the folder of the tables")
    ap.add_argument("--won", type=int, default=100, help="won positions (default 100)")
    ap.add_argument("--drawn", type=int, default=100, help="drawn positions (default 100)")
    ap.add_argument("--min-moves", type=int, default=3,
                    help="least moves to mate of a won position (default 3)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("-j", "--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--out", default="tables-games")
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "tarn"))
    ap.add_argument("--tool", default=os.path.join(ROOT, "build", "tarn-tool"))
    ap.add_argument("--opponent", default="/usr/games/fairy-stockfish")
    ap.add_argument("--table-option", default="TableFolder",
                    help="Tarn's option naming the tables' folder")
    ap.add_argument("--no-tables", action="store_true", help="Tarn plays without the tables")
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    won, drawn = choose(args.tool, args.tables, args.won, args.drawn, args.min_moves, args.seed)
    lines = ["tables %s, Tarn %s, opponent %s, %s, seed %d" % (
        args.tables, "without tables" if args.no_tables else "with tables", args.opponent,
        args.tc, args.seed)]
    for name, positions, is_won in (("won", won, True), ("drawn", drawn, False)):
        if not positions:
            continue
        counted, good, bad = tally(play(args, name, positions), is_won)
        lines.append("%s: %d positions, %d games counted, %d %s, %d not" % (
            name, len(positions), counted, good, "converted" if is_won else "held", len(bad)))
        lines += ["  " + b for b in bad]
        print(lines[-1 - len(bad)], flush=True)
    with open(os.path.join(args.out, "summary.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
