#!/usr/bin/env python3
"""Time benchmark: many searches of the tarn binary under every kind of
limit, in UCI and in xboard (there with input arriving while the engine
thinks, which interrupts and restarts its search). Prints per kind the
largest overrun of the allotted time and how many searches overstepped the
clock (their own remaining time, or the fixed move time; a clock below 0
counts as 0 plus the engine's 50 ms margin); that count must be 0.

With --style strong the engine plays its strong style, whose allotment is
its own: the overrun is then measured from the allotment the engine prints
("allocated"), capped as the engine caps it. --threads N sets the number of
searcher threads (UCI Threads, xboard cores).

With --overhead MS the engine's Move Overhead is MS (50 when not given): it
keeps MS back from every clock limit (at least 50 ms of it stay to search;
below 100 ms half). Then it also counts, per kind, the searches that spent
more than the clock less the overhead, beyond the few ms the engine needs to
stop and answer (STOP_MS; "past overhead"; only searches whose clock leaves
more than 50 ms after the overhead count), with the largest excess over the
clock less the overhead.

With --short it runs instead the shortest limits, where the time to stop
the search and answer is most of what is spent: UCI "go movetime" of 1, 2,
5 and 10 ms and xboard "st 1" (one second a move), with Move Overhead 0
unless --overhead is given; it prints per kind the mean and the largest
time from "go" to the move and how many were more than 1.5 ms late.
With --threads N and e.g. "taskset -c 0-2" before the command it shows
whether more threads than cores delay the answer.

  bench_time.py [--style strong] [--threads N] [--overhead MS] [--short] ENGINE_COMMAND...
                e.g. build/tarn, or wine build-windows/tarn.exe"""
import re
import os
import random
import select
import subprocess
import sys
import tempfile
import time

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqk1nr/p1p3bp/4p1p1/3pPp2/p1PP4/6P1/RP3PKP/N1BQ1BNR b kq - 0 9",
    "r1nq1n1r/1b1pbpp1/1P3k2/1p2p2p/P2PP1P1/1p3P1P/4B2N/RNB1K2R b KQ - 1 15",
    "rB2b2r/1p4n1/5k1b/3pR3/pP1P2Pp/8/1N5R/3QK1N1 w - - 3 28",
    "r1b3R1/n7/p2p3r/1ppP1p1k/7q/1PP5/N2K2B1/Q7 w - - 0 28",
    "8/1R1k4/8/4P2p/7P/N7/3r4/2n3K1 b - - 4 54",
    "4k3/8/8/8/8/8/p6p/1N2K1N1 b - - 0 1",
    "1q1qkq1q/q1q1q1q1/8/8/8/8/1Q1Q1Q1Q/Q1Q1KQ1Q w - - 0 1",
]


# A clock below 0 is played as 0: the engine must move at once, within the
# margin it keeps back for answering.
AT_ONCE_MS = 50


# Move Overhead, ms (--overhead).
OVERHEAD = 50
# What the engine needs after its stop time: up to 2048 nodes before it looks
# at the clock, unwinding, the move through the pipe (about 1 ms measured).
STOP_MS = 5


def margin_cap(limit):
    """A limit less the engine's margin: the overhead, keeping 50 ms to
    search; below 100 ms half the limit."""
    if limit < 100:
        return limit / 2
    return limit - min(OVERHEAD, limit - 50)


def capped(budget, limits, white):
    """A budget as the engine caps it: at least 200 ms, never past the clock's
    or the fixed move time's margin."""
    own = limits.get("wtime" if white else "btime", -1)
    if "wtime" in limits:
        own = max(own, 0)
    if budget < 0:
        budget = 200
    cap = 128000000
    if limits.get("movetime", -1) > -1:
        cap = min(cap, margin_cap(limits["movetime"]))
    if own >= 0:
        cap = min(cap, margin_cap(own))
    return min(budget, max(cap, 0))


def allotment(limits, white):
    """The engine's allotment in ms: the formula, the 200 ms floor, the cap;
    a fixed move time is spent up to the cap."""
    own = max(limits.get("wtime" if white else "btime", -1), 0)
    inc = limits.get("winc" if white else "binc", -1)
    mtg = limits.get("movestogo", -1)
    if limits.get("movetime", -1) > -1 or "wtime" not in limits or "btime" not in limits:
        budget = 128000000
    elif mtg > 0:
        budget = (own + mtg * inc) / mtg - 999
    else:
        budget = own / 30 + inc
    return capped(budget, limits, white)


def printed_allotment(out, limits, white):
    """The first allotment the engine printed ("allocated"), capped as the
    engine caps it."""
    m = re.search(rb"\nallocated ([-0-9.e+]+)\n", out)
    return capped(float(m.group(1)) if m else 128000000, limits, white)


class Engine:
    """The engine under UCI (or, with other hello lines, under xboard)."""

    def __init__(self, command, hello="uci", ready=b"uciok\n", style="", options=(),
                 sync=("isready", b"readyok\n")):
        # In a scratch directory: the engine appends to log.txt where it runs.
        self.dir = tempfile.TemporaryDirectory()
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, bufsize=0, cwd=self.dir.name)
        self.buf = b""
        self.send(hello)
        self.read_until(ready)
        if style:
            self.send(style)
        for line in options:
            self.send(line)
        # The options done (Threads makes its threads) before the first
        # search is timed.
        self.send(sync[0])
        self.read_until(sync[1])

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())

    def read_until(self, marker):
        while marker not in self.buf:
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("engine ended")
            self.buf += chunk
        i = self.buf.index(marker) + len(marker)
        out, self.buf = self.buf[:i], self.buf[i:]
        return out

    def search(self, fen, go):
        self.send("position fen " + fen)
        start = time.monotonic()
        self.send(go)
        out = self.read_until(b"\nbestmove ")
        elapsed = (time.monotonic() - start) * 1000
        self.read_until(b"\n")
        return elapsed, out

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=10)
        self.dir.cleanup()


class XboardEngine(Engine):
    def __init__(self, command, style="", options=()):
        super().__init__(command, "xboard\nprotover 2\nnopost", b"received nopost\n", style,
                         options, ("ping 999", b"pong 999\n"))

    def search(self, fen, centiseconds, pings):
        """The engine moves in fen on a clock of centiseconds; a ping at each
        of the given ms after "go" interrupts its search. Returns the ms from
        "go" to "move"."""
        self.send(f"force\nsetboard {fen}\ntime {centiseconds}\notim {centiseconds}")
        self.send("ping 0")
        self.read_until(b"pong 0\n")
        start = time.monotonic()
        self.send("go")
        pending = list(pings)
        n = 0
        while b"\nmove " not in self.buf:
            # Read until the next ping is due; a ping after the move is not sent.
            wait = None
            if pending:
                wait = max(0.0, pending[0] / 1000 - (time.monotonic() - start))
            ready, _, _ = select.select([self.p.stdout], [], [], wait)
            if ready:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    raise RuntimeError("engine ended")
                self.buf += chunk
            elif pending:
                pending.pop(0)
                n += 1
                self.send(f"ping {n}")
        elapsed = (time.monotonic() - start) * 1000
        out = self.read_until(b"\nmove ")
        self.read_until(b"\n")  # late pings are answered before the next "pong 0"
        return elapsed, out


def new_stats():
    return {"n": 0, "over": -1e9, "overstep": 0, "worst": "", "spare": 1e9, "past": 0,
            "excess": -1e9}


def past_overhead(s, elapsed, hard):
    """Counts a search that spent more than hard less the overhead (and
    STOP_MS), when hard leaves more than 50 ms after it."""
    if hard - OVERHEAD > 50:
        s["excess"] = max(s["excess"], elapsed - (hard - OVERHEAD))
        if elapsed > hard - OVERHEAD + STOP_MS:
            s["past"] += 1


def kinds(rng):
    """(kind, limits) for every search of the run."""
    runs = []
    for mt in [50, 75, 100, 150, 200, 300, 500, 1000] * 7:
        runs.append(("movetime", {"movetime": mt}))
    for _ in range(50):
        t = rng.choice([100, 120, 150, 200, 300, 500, 1000, 3000, 10000, 60000])
        runs.append(("clock", {"wtime": t, "btime": rng.choice([100, 1000, 60000])}))
    for _ in range(50):
        t = rng.choice([100, 150, 200, 400, 1000, 5000, 30000])
        inc = rng.choice([10, 100, 500, 1000, 2000])
        runs.append(("clock+inc", {"wtime": t, "btime": t, "winc": inc, "binc": inc}))
    for _ in range(20):
        t = -rng.choice([1, 5, 50, 100, 1000])
        runs.append(("negative clock", {"wtime": t, "btime": rng.choice([t, 1000, 60000])}))
    for _ in range(50):
        t = rng.choice([100, 150, 300, 1000, 2000, 5000, 20000])
        mtg = rng.choice([1, 2, 5, 10, 40])
        lim = {"wtime": t, "btime": t, "movestogo": mtg}
        if rng.random() < 0.5:
            lim.update({"winc": 100, "binc": 100})
        runs.append(("clock+movestogo", lim))
    # Fixed move times beyond a large Move Overhead: spent to the margin.
    for mt in [1200, 2000, 3000] * 4:
        runs.append(("long movetime", {"movetime": mt}))
    return runs


def short_limits(command, strong, uci_options, xb_options, overhead):
    """The --short run: the time from "go" to the move at the shortest
    limits. 0 when every search answered."""
    if overhead is None:
        uci_options = ["setoption name Move Overhead value 0"] + uci_options
        xb_options = ["option Move Overhead=0"] + xb_options
    late_ms = 1.5
    stats = {}
    engine = Engine(command, style="setoption name Style value Strong" if strong else "",
                    options=uci_options)
    # Not counted: the first search clears the table.
    engine.search(POSITIONS[0], "go movetime 1")
    for mt in (1, 2, 5, 10):
        for n in range(40):
            elapsed, _ = engine.search(POSITIONS[n % len(POSITIONS)], f"go movetime {mt}")
            stats.setdefault(f"movetime {mt}", []).append((elapsed, mt))
    engine.quit()
    engine = XboardEngine(command, style="option Style=Strong" if strong else "",
                          options=xb_options)
    engine.send("st 1")
    for n in range(-1, 16):
        fen = POSITIONS[max(n, 0) % len(POSITIONS)]
        engine.send(f"force\nsetboard {fen}")
        engine.send("ping 0")
        engine.read_until(b"pong 0\n")
        start = time.monotonic()
        engine.send("go")
        engine.read_until(b"\nmove ")
        elapsed = (time.monotonic() - start) * 1000
        engine.read_until(b"\n")
        if n >= 0:
            stats.setdefault("xboard st 1", []).append((elapsed, 1000))
    engine.quit()
    print(f"bench-time --short: Move Overhead {0 if overhead is None else overhead} ms")
    print(f"{'kind':14} {'searches':>8} {'mean ms':>9} {'max ms':>9} {'late > ' + str(late_ms) + ' ms':>14}")
    for kind, runs in stats.items():
        times = [e for e, _ in runs]
        late = sum(1 for e, limit in runs if e > limit + late_ms)
        print(f"{kind:14} {len(runs):8d} {sum(times) / len(times):9.1f} {max(times):9.1f} {late:14d}")
    return 0


def main():
    # The engine's command: its binary, or e.g. "wine build-windows/tarn.exe";
    # paths made absolute, as the engine runs in a scratch directory.
    args = sys.argv[1:]
    global OVERHEAD
    strong, overhead, threads, short = False, None, 0, False
    while args and args[0] in ("--style", "--overhead", "--threads", "--short"):
        if args[0] == "--short":
            short = True
            args = args[1:]
            continue
        if args[0] == "--style":
            strong = args[1].lower() == "strong"
        elif args[0] == "--threads":
            threads = int(args[1])
        else:
            overhead = int(args[1])
            OVERHEAD = overhead
        args = args[2:]
    uci_options = [] if overhead is None else [f"setoption name Move Overhead value {overhead}"]
    xb_options = [] if overhead is None else [f"option Move Overhead={overhead}"]
    if threads:
        uci_options.append(f"setoption name Threads value {threads}")
        xb_options.append(f"cores {threads}")
    command = [os.path.abspath(a) if os.path.exists(a) else a for a in args]
    if short:
        return short_limits(command, strong, uci_options, xb_options, overhead)
    rng = random.Random(1)
    runs = kinds(rng)
    stats = {}
    engine = Engine(command, style="setoption name Style value Strong" if strong else "",
                    options=uci_options)
    for n, (kind, lim) in enumerate(runs):
        fen = POSITIONS[n % len(POSITIONS)]
        white = fen.split()[1] == "w"
        go = "go " + " ".join(f"{k} {int(v)}" for k, v in lim.items())
        elapsed, out = engine.search(fen, go)
        allotted = printed_allotment(out, lim, white) if strong else allotment(lim, white)
        own = lim.get("wtime" if white else "btime", -1)
        hard = lim["movetime"] if "movetime" in lim else (own if own >= 0 else AT_ONCE_MS)
        s = stats.setdefault(kind, new_stats())
        s["n"] += 1
        past_overhead(s, elapsed, hard)
        if elapsed - allotted > s["over"]:
            s["over"] = elapsed - allotted
            s["worst"] = go
        s["spare"] = min(s["spare"], hard - elapsed)
        if elapsed > hard:
            s["overstep"] += 1
            print(f"OVERSTEP {kind}: {go} took {elapsed:.1f} ms on {fen}")
    engine.quit()

    # xboard: pings while the engine thinks, each interrupting its search.
    engine = XboardEngine(command, style="option Style=Strong" if strong else "",
                          options=xb_options)
    for n in range(40):
        fen = POSITIONS[n % len(POSITIONS)]
        cs = rng.choice([30, 60, 100, 300, 1000, 3000, 6000])
        own = cs * 10
        allotted = allotment({"wtime": own, "btime": own}, True)
        pings = sorted(rng.uniform(0, allotted * 1.2) for _ in range(rng.choice([1, 2, 3])))
        elapsed, out = engine.search(fen, cs, pings)
        if strong:
            allotted = printed_allotment(out, {"wtime": own, "btime": own}, True)
        s = stats.setdefault("xboard+input", new_stats())
        s["n"] += 1
        past_overhead(s, elapsed, own)
        if elapsed - allotted > s["over"]:
            s["over"] = elapsed - allotted
            s["worst"] = f"time {cs}, pings at " + ", ".join(f"{p:.0f}" for p in pings) + " ms"
        s["spare"] = min(s["spare"], own - elapsed)
        if elapsed > own:
            s["overstep"] += 1
            print(f"OVERSTEP xboard: time {cs} took {elapsed:.1f} ms on {fen}")
    engine.quit()
    total = sum(s["n"] for s in stats.values())
    print(f"bench-time: {total} searches, Move Overhead {OVERHEAD} ms")
    extra = overhead is not None
    print(f"{'kind':18} {'searches':>8} {'max overrun ms':>15} {'least spare ms':>15} {'overstepped':>11}"
          + (f" {'past overhead':>13} {'most past ms':>12}" if extra else "") + "  worst")
    for kind, s in stats.items():
        excess = f"{s['excess']:12.1f}" if s["excess"] > -1e9 else f"{'-':>12}"
        print(f"{kind:18} {s['n']:8d} {s['over']:15.1f} {s['spare']:15.1f} {s['overstep']:11d}"
              + (f" {s['past']:13d} {excess}" if extra else "") + f"  {s['worst']}")
    oversteps = sum(s["overstep"] for s in stats.values())
    print(f"overstepped the clock: {oversteps}")
    if extra:
        print(f"spent more than the clock less the overhead (and {STOP_MS} ms to stop): "
              f"{sum(s['past'] for s in stats.values())}; most past the clock less the overhead: "
              f"{max(s['excess'] for s in stats.values()):.1f} ms")
    return 1 if oversteps else 0


if __name__ == "__main__":
    sys.exit(main())
