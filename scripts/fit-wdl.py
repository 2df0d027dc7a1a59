#!/usr/bin/env python3
"""Fits the win/draw/loss model of a style's scores (search/wdl.h) on its
self-play positions, and checks it on games it was not fitted on.

Input: files of FEN;RESULT;SCORE lines (`tarn-tool selfplay --scores`;
RESULT from White's view, SCORE the search's, from the side to move's view).
The last file is held out: its games (another seed) are only predicted.

The model: for the side to move at score s, with n non-pawn men on the board
(royal pieces included) and x = n / 16,
    P(win) = 1 / (1 + exp(-(s - a) / b)),  P(loss) = 1 / (1 + exp(-(-s - a) / b)),
    P(draw) = 1 - P(win) - P(loss),  a = a0 + a1 x,  b = b0 + b1 x.
The four numbers maximise the likelihood of the outcomes of the fitted
positions (positions are counted in cells of 10 cp and n, which changes the
fit by less than a centipawn); a downhill simplex finds them.

Prints the numbers, as WdlModel takes them, and for the held-out games the
mean log-loss (nats per position) of the model against the one that knows
only how often games are won, drawn and lost, with the predicted against the
observed shares by score band.

Usage: scripts/fit-wdl.py FILE... (at least two)
"""
import math
import sys


def read(path):
    """(score, pieces, outcome) with outcome 0 loss, 1 draw, 2 win for the side to move."""
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.strip().split(";")
            if len(parts) != 3:
                continue
            fen, result, score = parts
            fields = fen.split()
            board, side = fields[0], fields[1]
            pieces = sum(1 for c in board if c.isalpha() and c not in "pP")
            r = float(result)
            if side == "b":
                r = 1 - r
            rows.append((int(score), pieces, 2 if r == 1 else 1 if r == 0.5 else 0))
    return rows


def probabilities(params, s, n):
    a0, a1, b0, b1 = params
    x = n / 16.0
    a, b = a0 + a1 * x, max(1.0, b0 + b1 * x)

    def logistic(t):
        return 1 / (1 + math.exp(-t)) if t > -700 else 0.0
    w, l = logistic((s - a) / b), logistic((-s - a) / b)
    d = max(1e-9, 1 - w - l)
    return max(1e-9, l), d, max(1e-9, w)


def cells(rows):
    counts = {}
    for s, n, o in rows:
        s = max(-2000, min(2000, s))
        key = (round(s / 10) * 10, n)
        c = counts.setdefault(key, [0, 0, 0])
        c[o] += 1
    return counts


def loss(params, counts):
    if params[0] + min(0, params[1]) < 0:  # a below 0 somewhere: draws would be negative
        return 1e18
    total = 0.0
    for (s, n), c in counts.items():
        p = probabilities(params, s, n)
        total -= c[0] * math.log(p[0]) + c[1] * math.log(p[1]) + c[2] * math.log(p[2])
    return total


def simplex(f, start, step, rounds=600):
    """Downhill simplex (Nelder-Mead) from start."""
    dim = len(start)
    pts = [list(start)] + [[start[j] + (step[j] if j == i else 0) for j in range(dim)]
                           for i in range(dim)]
    vals = [f(p) for p in pts]
    for _ in range(rounds):
        order = sorted(range(dim + 1), key=lambda i: vals[i])
        pts, vals = [pts[i] for i in order], [vals[i] for i in order]
        centre = [sum(p[j] for p in pts[:-1]) / dim for j in range(dim)]
        worst = pts[-1]
        refl = [centre[j] + (centre[j] - worst[j]) for j in range(dim)]
        fr = f(refl)
        if fr < vals[0]:
            exp = [centre[j] + 2 * (centre[j] - worst[j]) for j in range(dim)]
            fe = f(exp)
            pts[-1], vals[-1] = (exp, fe) if fe < fr else (refl, fr)
        elif fr < vals[-2]:
            pts[-1], vals[-1] = refl, fr
        else:
            con = [centre[j] + 0.5 * (worst[j] - centre[j]) for j in range(dim)]
            fc = f(con)
            if fc < vals[-1]:
                pts[-1], vals[-1] = con, fc
            else:
                for i in range(1, dim + 1):
                    pts[i] = [pts[0][j] + 0.5 * (pts[i][j] - pts[0][j]) for j in range(dim)]
                    vals[i] = f(pts[i])
    best = min(range(dim + 1), key=lambda i: vals[i])
    return pts[best], vals[best]


def main():
    files = sys.argv[1:]
    if len(files) < 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    fit_rows = [r for path in files[:-1] for r in read(path)]
    held = read(files[-1])
    counts = cells(fit_rows)
    params, _ = simplex(lambda p: loss(p, counts), [150.0, 0.0, 150.0, 0.0],
                        [50.0, 50.0, 50.0, 50.0])
    params, _ = simplex(lambda p: loss(p, counts), params, [10.0, 10.0, 10.0, 10.0])
    shares = [sum(1 for r in fit_rows if r[2] == o) / len(fit_rows) for o in range(3)]
    print("fitted on %d positions of %s" % (len(fit_rows), " ".join(files[:-1])))
    print("WdlModel {a0, a1, b0, b1} = {%.0f, %.0f, %.0f, %.0f}" % tuple(params))
    print("fitted positions: loss/draw/win %.3f/%.3f/%.3f" % tuple(shares))

    model = -sum(math.log(probabilities(params, s, n)[o]) for s, n, o in held) / len(held)
    base = -sum(math.log(shares[o]) for _, _, o in held) / len(held)
    print("held out: %d positions of %s" % (len(held), files[-1]))
    print("log-loss per position: model %.4f, outcome shares alone %.4f (%.1f %% less)" % (
        model, base, 100 * (base - model) / base))
    print("%-16s %7s  %-20s %-20s" % ("score band (cp)", "count", "predicted W/D/L %", "observed W/D/L %"))
    bands = [(-10 ** 9, -300), (-300, -150), (-150, -50), (-50, 50), (50, 150), (150, 300),
             (300, 10 ** 9)]
    for lo, hi in bands:
        rows = [r for r in held if lo <= r[0] < hi]
        if not rows:
            continue
        pred = [sum(probabilities(params, s, n)[o] for s, n, _ in rows) / len(rows)
                for o in (2, 1, 0)]
        seen = [sum(1 for r in rows if r[2] == o) / len(rows) for o in (2, 1, 0)]
        name = ("< %d" % hi if lo < -10 ** 8 else ">= %d" % lo if hi > 10 ** 8 else
                "%d .. %d" % (lo, hi))
        print("%-16s %7d  %5.1f/%5.1f/%5.1f    %5.1f/%5.1f/%5.1f" % (
            name, len(rows), *[100 * v for v in pred], *[100 * v for v in seen]))


if __name__ == "__main__":
    main()
