#!/usr/bin/env python3
"""Knightmate match between two UCI engines, refereed by `tarn-tool referee`,
with an optional SPRT stop rule.

Games come in pairs: each pair is played from an opening of its own (one FEN
a line in --openings, by default ../shared/tools/openings-400.txt beside the
repository, or scripts/openings.txt in a clone on its own), engine 1 white in the first game of the pair and black in the
second; no opening repeats within a match, so a match has at most twice as
many games as its file has openings ("--openings startpos" plays every pair
from the start position instead).  Each side has its own wall clock, base plus increment
per move; the time from writing "go" to reading "bestmove" is charged to it.
An answer later than the remaining time plus --tolerance loses on time; the
tolerance is one allowance for the whole game, since a smaller overrun stays
on the clock (the engine sees it in its next wtime/btime).  The runner's own
share of the charged time (pipe, thread wake-up) is about a millisecond, a
few under load, so the default 50 ms covers it and a busy machine's pauses
without letting an engine overrun move after move.

The referee is Tarn's own rules in a standing process: every move an engine
sends is checked against the referee's legal list (a move that is not in it
loses), and the referee ends the game on mate, stalemate (a draw), the
fifty-move rule, the third occurrence of a position and bare royal pieces.
--max-plies ends a game as an adjudicated draw.

Faults are counted per engine: illegal moves, losses on time, and crashes or
disconnects (the engine exits, closes its output, or does not answer "uci" or
"isready" within --startup-timeout).  An engine is started once per worker
and kept from game to game ("ucinewgame", "isready" before each); after a
fault it is killed and started afresh for the next game.

Elo is the logistic Elo throughout: a score s (points per game) is
-400 log10(1/s - 1) Elo, and --sprt ELO0 ELO1 takes its bounds in the same
logistic Elo.  The SPRT is the generalised SPRT: the log-likelihood ratio of
the observed outcome frequencies under the most likely distribution whose
mean score is that of ELO1, against the one of ELO0.  Its outcomes are game
pairs (pentanomial: engine 1 scores 0, 1/2, 1, 3/2 or 2 points in a pair) or,
with --model trinomial, single games.  The match stops when the ratio leaves
[log(beta/(1-alpha)), log((1-beta)/alpha)], or after --games games; games
still running at an SPRT stop are dropped, not counted.

With --cluster the games are played on a Dask cluster (scripts/cluster.py):
each pair of games is one task, on a private local cluster of -j worker
processes, or on the workers of the scheduler at --cluster ADDRESS; each
worker first checks the engines' and the referee's hashes and signatures.
A pair counts when its task returns it, once, whatever the cluster ran twice;
the pairs left when the SPRT decides or the match is interrupted are
cancelled (running ones stop within a second and are dropped, not counted).

Python 3, standard library only (--cluster: Debian's python3-distributed
under /usr/bin/python3, which the runner switches to when it must).
--selftest checks the Elo and SPRT arithmetic against hand-computed values.
"""
import argparse
import math
import os
import queue
import random
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

START_FEN = "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1"
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_REFEREE = os.path.join(os.path.dirname(HERE), "build", "tarn-tool")
# The 400 balanced openings beside the repository where they are; else the
# repository's own 40 (a clone on its own).
SHARED_OPENINGS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "shared", "tools",
                               "openings-400.txt")
DEFAULT_OPENINGS = SHARED_OPENINGS if os.path.exists(SHARED_OPENINGS) else \
    os.path.join(HERE, "openings.txt")
FAULT_KINDS = ("illegal", "time", "crash")
FAULT_TITLES = {"illegal": "Illegal moves", "time": "Losses on time",
                "crash": "Crashes/disconnects"}
Z95 = 1.959964  # two-sided 95 % quantile of the normal distribution

print_lock = threading.Lock()


def say(*lines):
    with print_lock:
        for line in lines:
            print(line)
        sys.stdout.flush()


# ---------------------------------------------------------------- Elo and SPRT

def elo_of_score(s):
    """Logistic Elo of a score per game in (0, 1); +-inf at the ends."""
    if s <= 0.0:
        return -math.inf
    if s >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / s - 1.0)


def score_of_elo(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


# Outcome values, as a score per game, of the two models: a pair of games
# scores 0, 1/2, 1, 3/2 or 2 points for engine 1, a single game 0, 1/2 or 1.
MODEL_VALUES = {"pentanomial": (0.0, 0.25, 0.5, 0.75, 1.0), "trinomial": (0.0, 0.5, 1.0)}


def mean_and_variance(counts, values):
    n = sum(counts)
    mean = sum(c * v for c, v in zip(counts, values)) / n
    var = sum(c * (v - mean) ** 2 for c, v in zip(counts, values)) / n
    return mean, var


def elo_interval(counts, values):
    """(Elo, half width of its 95 % interval) of outcome counts; (None, None)
    without outcomes.  The interval is the normal one of the mean score,
    mapped through the Elo curve; its half width is half the mapped width."""
    n = sum(counts)
    if n == 0:
        return None, None
    mean, var = mean_and_variance(counts, values)
    sd = math.sqrt(var / n)
    lo, hi = elo_of_score(mean - Z95 * sd), elo_of_score(mean + Z95 * sd)
    return elo_of_score(mean) + 0.0, (hi - lo) / 2.0  # + 0.0: no "-0.0"


def most_likely_with_mean(freqs, values, s):
    """The distribution over values with mean s nearest (in likelihood) to the
    observed frequencies: p_i = f_i / (1 + lam (v_i - s)), lam the root of
    sum f_i (v_i - s) / (1 + lam (v_i - s)) = 0, found by bisection (the sum
    falls strictly with lam between the poles)."""
    d = [v - s for v in values]
    lo, hi = -1.0 / max(d), -1.0 / min(d)

    def slope(lam):
        return sum(f * x / (1.0 + lam * x) for f, x in zip(freqs, d))

    for _ in range(200):
        mid = (lo + hi) / 2.0
        if mid in (lo, hi):
            break
        if slope(mid) > 0:
            lo = mid
        else:
            hi = mid
    lam = (lo + hi) / 2.0
    p = [f / (1.0 + lam * x) for f, x in zip(freqs, d)]
    total = sum(p)
    return [x / total for x in p]


def sprt_llr(counts, values, elo0, elo1):
    """Log-likelihood ratio of H1 (Elo elo1) against H0 (elo0) of outcome counts.
    An outcome never seen counts 0.001 times, so that the most likely
    distribution exists for any mean strictly between the extreme values."""
    if sum(counts) == 0:
        return 0.0
    counts = [c if c > 0 else 1e-3 for c in counts]
    n = sum(counts)
    freqs = [c / n for c in counts]
    p0 = most_likely_with_mean(freqs, values, score_of_elo(elo0))
    p1 = most_likely_with_mean(freqs, values, score_of_elo(elo1))
    return sum(c * math.log(a / b) for c, a, b in zip(counts, p1, p0))


def sprt_bounds(alpha, beta):
    """(lower, upper): below lower H0 is accepted, above upper H1."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def game_points(rec):
    """Engine 1's points in a finished game, None for an unfinished one."""
    if rec["result"] == "1/2-1/2":
        return 0.5
    if rec["result"] not in ("1-0", "0-1"):
        return None
    return 1.0 if (rec["result"] == "1-0") == rec["engine1_white"] else 0.0


def outcome_counts(records, model):
    """Counts of each outcome of the model, lowest score first.  A pair counts
    only when both its games have finished."""
    if model == "trinomial":
        counts = [0, 0, 0]
        for rec in records:
            p = game_points(rec)
            if p is not None:
                counts[int(p * 2)] += 1
        return counts
    pairs = {}
    for rec in records:
        pairs.setdefault(rec["index"] // 2, []).append(game_points(rec))
    counts = [0, 0, 0, 0, 0]
    for points in pairs.values():
        if len(points) == 2 and None not in points:
            counts[int(sum(points) * 2)] += 1
    return counts


def selftest():
    """The arithmetic against values worked out by hand; exits 1 on a mismatch."""
    failures = []

    def near(what, got, want, tol):
        if got is None or abs(got - want) > tol:
            failures.append("%s: got %r, want %r" % (what, got, want))

    # Scores and Elo: 3/4 is 400 log10(3) Elo; the curve is its own inverse.
    near("elo of 0.75", elo_of_score(0.75), 190.849, 1e-3)
    near("elo of 0.5", elo_of_score(0.5), 0.0, 1e-12)
    near("score of 100 elo", score_of_elo(100), 0.640065, 1e-6)
    near("round trip", elo_of_score(score_of_elo(-35.0)), -35.0, 1e-9)
    # Bounds: log(0.05/0.95), log(0.95/0.05); log(0.1/0.95), log(0.9/0.05).
    lo, hi = sprt_bounds(0.05, 0.05)
    near("lower bound", lo, -2.944439, 1e-6)
    near("upper bound", hi, 2.944439, 1e-6)
    lo, hi = sprt_bounds(0.05, 0.10)
    near("lower bound beta 0.1", lo, -2.251292, 1e-6)
    near("upper bound beta 0.1", hi, 2.890372, 1e-6)
    # +30 =40 -30: mean 1/2, variance 0.15 a game, sd of the mean 0.038730;
    # 0.5 + 1.96 sd = 0.575910, which is 53.16 Elo.
    elo, err = elo_interval([30, 40, 30], MODEL_VALUES["trinomial"])
    near("elo of +30=40-30", elo, 0.0, 1e-9)
    near("interval of +30=40-30", err, 53.16, 0.01)
    # Pairs 5 10 20 10 5: mean 1/2, variance 0.075 a pair, sd of the mean
    # 0.038730 as above: the same interval.
    elo, err = elo_interval([5, 10, 20, 10, 5], MODEL_VALUES["pentanomial"])
    near("interval of pairs 5 10 20 10 5", err, 53.16, 0.01)
    # Wins and losses only: the most likely law of mean s is Bernoulli(s), so
    # LLR = W log(s1/s0) + L log((1-s1)/(1-s0)); s0 = 1/2, s1 = 0.514387 for
    # 10 Elo: 60 * 0.028368 + 40 * (-0.029196) = 0.5342.
    near("LLR of +60=0-40", sprt_llr([40, 0, 60], MODEL_VALUES["trinomial"], 0, 10), 0.5342, 1e-3)
    # The same with pairs: 30 won and 20 lost pairs.
    near("LLR of pairs 20 0 0 0 30",
         sprt_llr([20, 0, 0, 0, 30], MODEL_VALUES["pentanomial"], 0, 10), 0.2671, 1e-3)
    # Near the bounds' mean the ratio is N (s1-s0)(2m-s0-s1) / (2 var):
    # 50 * 0.014387 * (-0.014387) / 0.15 = -0.0690 for the pairs above.
    near("LLR of pairs 5 10 20 10 5",
         sprt_llr([5, 10, 20, 10, 5], MODEL_VALUES["pentanomial"], 0, 10), -0.0690, 1e-3)
    # Records to counts: pair 0 won twice, pair 1 won and drawn, pair 2 lost
    # and drawn, pair 3 unfinished; engine 1 has white in even games.
    recs = [{"index": i, "engine1_white": i % 2 == 0, "result": r} for i, r in enumerate(
        ["1-0", "0-1", "1-0", "1/2-1/2", "0-1", "1/2-1/2", "1-0", "*"])]
    if outcome_counts(recs, "pentanomial") != [0, 1, 0, 1, 1]:
        failures.append("pentanomial counts: %r" % outcome_counts(recs, "pentanomial"))
    if outcome_counts(recs, "trinomial") != [1, 2, 4]:
        failures.append("trinomial counts: %r" % outcome_counts(recs, "trinomial"))
    for f in failures:
        print("selftest: " + f)
    print("selftest: %s" % ("FAILED" if failures else "ok"))
    return 1 if failures else 0


# ---------------------------------------------------------------- processes

class Disconnected(Exception):
    """A child process ended its output or could not be written to."""


class Abort(Exception):
    """The match is stopping (Ctrl-C or an SPRT decision)."""


class Child:
    """A process spoken to by lines.  A thread reads its output as it comes
    (so that no pipe fills up) and queues each line with the time the read
    returned; a None line marks the end of the output."""

    def __init__(self, argv, cwd, tag, stop):
        self.tag = tag
        self.stop = stop
        self.log = None  # callable(text, when) of the current game, or None
        self.lines = queue.Queue()
        self.stderr = open(os.path.join(cwd, "stderr.txt"), "a")
        self.proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.stderr, bufsize=0, start_new_session=True)
        threading.Thread(target=self._reader, daemon=True).start()

    def _reader(self):
        fd, partial = self.proc.stdout.fileno(), b""
        while True:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            now = time.monotonic()
            if not data:
                if partial:
                    self.lines.put((now, partial.decode("utf-8", "replace")))
                self.lines.put((now, None))
                return
            *complete, partial = (partial + data).split(b"\n")
            for line in complete:
                self.lines.put((now, line.decode("utf-8", "replace").rstrip("\r")))

    def _log(self, text, when=None):
        if self.log:
            self.log(text, when)

    def send(self, line):
        """Writes a line; returns the time the write finished."""
        self._log(">%s %s" % (self.tag, line))
        try:
            self.proc.stdin.write((line + "\n").encode())
        except (OSError, ValueError):
            raise Disconnected("could not be written to (%s)" % self.exit_text())
        return time.monotonic()

    def get(self, deadline):
        """(time, line) of the next line, or None when none came before deadline
        (a time.monotonic() value).  Raises Disconnected at the end of the
        output and Abort when the match stops."""
        while True:
            wait = deadline - time.monotonic()
            try:
                when, line = self.lines.get(timeout=max(0.0, min(wait, 0.1)))
            except queue.Empty:
                if self.stop.is_set():
                    raise Abort()
                if wait <= 0:
                    return None
                continue
            if line is None:
                self.lines.put((when, None))  # the end stays the end
                self._log("<%s (end of output)" % self.tag, when)
                raise Disconnected(self.exit_text())
            self._log("<%s %s" % (self.tag, line), when)
            return when, line

    def expect(self, word, seconds):
        """Reads up to a line whose first word is word; False when none came in time."""
        deadline = time.monotonic() + seconds
        while True:
            item = self.get(deadline)
            if item is None:
                return False
            if item[1].split()[:1] == [word]:
                return True

    def drain(self):
        """The lines that came unasked."""
        seen = []
        while True:
            item = self.get(0)
            if item is None:
                return seen
            seen.append(item[1])

    def exit_text(self):
        try:
            code = self.proc.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            return "closed its output but still runs"
        if code < 0:
            return "killed by signal %d" % -code
        return "exited with status %d" % code

    def close(self, quit_line="quit"):
        """Asks the process to quit, and kills it (its own process group) when it
        has not ended within a second."""
        try:
            if self.proc.poll() is None:
                self.proc.stdin.write((quit_line + "\n").encode())
            self.proc.stdin.close()
        except (OSError, ValueError):
            pass
        try:
            self.proc.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            self.kill()
        self.stderr.close()

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        self.proc.wait()


class RefereeError(Exception):
    """The referee failed or contradicted itself: the game cannot go on."""


class Referee:
    """`tarn-tool referee`: one answer line for each command line."""

    def __init__(self, program, cwd, stop):
        self.child = Child([program, "referee"], cwd, "ref", stop)

    def ask(self, line):
        try:
            self.child.send(line)
            item = self.child.get(time.monotonic() + 10.0)
        except Disconnected as e:
            raise RefereeError("referee %s" % e)
        if item is None:
            raise RefereeError("referee gave no answer to '%s'" % line[:80])
        return item[1]

    def set_position(self, fen, moves):
        line = ("position fen " + fen) if fen else "position startpos"
        if moves:
            line += " moves " + " ".join(moves)
        answer = self.ask(line)
        if answer != "ok":
            raise RefereeError("referee rejected the game: %s" % answer)

    def legal(self):
        words = self.ask("legal").split()
        if words[:1] != ["legal"]:
            raise RefereeError("referee answered 'legal' with '%s'" % " ".join(words))
        return set(words[1:])

    def close(self):
        self.child.close()


# ---------------------------------------------------------------- engines

def find_program(word):
    """Full path of an engine program: as given when it holds a '/', else found on
    PATH or in /usr/games (where Debian puts fairy-stockfish)."""
    if "/" in word:
        return os.path.abspath(word)
    return shutil.which(word) or shutil.which(word, path="/usr/games")


def engine_argv(command):
    """The engine command split like a shell would, with the program and any
    relative path among its arguments made absolute (engines run elsewhere)."""
    argv = shlex.split(command)
    if not argv:
        raise ValueError("empty engine command")
    program = find_program(argv[0])
    if not program or not os.access(program, os.X_OK):
        raise ValueError("engine program not found or not executable: %s" % argv[0])
    rest = [os.path.abspath(w) if "/" in w and not os.path.isabs(w) and os.path.exists(w) else w
            for w in argv[1:]]
    return [program] + rest


def default_name(argv):
    """The program's base name; the script's for an interpreter."""
    base = os.path.basename(argv[0])
    if base.startswith("python") and len(argv) > 1:
        return os.path.basename(argv[1])
    return base


def setoption_line(text):
    """'Name=Value' as a setoption command; a bare 'Name' presses a button."""
    name, eq, value = text.partition("=")
    if eq:
        return "setoption name %s value %s" % (name.strip(), value.strip())
    return "setoption name %s" % text.strip()


class Engine:
    """One engine process of a worker, kept from game to game."""

    def __init__(self, number, argv, options, cwd, timeout, stop):
        self.number = number
        self.argv = argv
        self.options = options
        self.cwd = cwd
        self.timeout = timeout
        self.stop = stop
        self.child = None

    def ready_for_game(self, log):
        """Starts the engine when it is not running, then ucinewgame and isready.
        Returns None, or the text of the crash or silence."""
        try:
            if self.child is None:
                self.child = Child(self.argv, self.cwd, "e%d" % self.number, self.stop)
                self.child.log = log
                self.child.send("uci")
                if not self.child.expect("uciok", self.timeout):
                    return "no uciok within %g s" % self.timeout
                for text in self.options:
                    self.child.send(setoption_line(text))
                self.child.send("isready")
                if not self.child.expect("readyok", self.timeout):
                    return "no readyok within %g s after the options" % self.timeout
            self.child.log = log
            self.child.drain()
            self.child.send("ucinewgame")
            self.child.send("isready")
            if not self.child.expect("readyok", self.timeout):
                return "no readyok within %g s after ucinewgame" % self.timeout
        except OSError as e:
            return "could not be started: %s" % e
        except Disconnected as e:
            return str(e)
        return None

    def discard(self):
        """Kills the process: the next game starts a fresh one."""
        if self.child:
            self.child.kill()
            self.child.stderr.close()
            self.child = None

    def close(self):
        if self.child:
            self.child.close()
            self.child = None


# ---------------------------------------------------------------- one game

def last_score(infos):
    """'+0.35/9' from the last info line with a score, '' without one."""
    for line in reversed(infos):
        w = line.split()
        if "score" not in w:
            continue
        try:
            kind, value = w[w.index("score") + 1], int(w[w.index("score") + 2])
        except (IndexError, ValueError):
            continue
        text = "%+.2f" % (value / 100.0) if kind == "cp" else "%s#%d" % (
            "+" if value > 0 else "-", abs(value))
        if "depth" in w[:-1]:
            text += "/" + w[w.index("depth") + 1]
        return text
    return ""


STATUS_ENDS = {
    "stalemate": ("1/2-1/2", "stalemate"),
    "fifty": ("1/2-1/2", "fifty-move rule"),
    "repetition": ("1/2-1/2", "threefold repetition"),
    "insufficient": ("1/2-1/2", "bare royal pieces"),
}


class Game:
    def __init__(self, cfg, index):
        self.cfg = cfg
        self.index = index
        k, fen = cfg.opening_of(index)
        self.rec = {"index": index, "opening": k, "fen": fen, "engine1_white": index % 2 == 0,
                    "result": "*", "reason": "", "fault": None, "adjudicated": False,
                    "plies": 0, "seconds": 0.0, "dropped": False}
        self.moves, self.comments = [], []
        self.t0 = time.monotonic()
        self.logfile = None

    def log(self, text, when=None):
        when = time.monotonic() if when is None else when
        self.logfile.write("%9.3f %s\n" % (when - self.t0, text))

    def engine_of(self, colour):
        return 1 if (colour == "w") == self.rec["engine1_white"] else 2

    def end(self, result, reason):
        self.rec["result"], self.rec["reason"] = result, reason

    def lose(self, n, kind, text):
        """Engine n loses by a fault of kind."""
        white = self.engine_of("w")
        self.end("0-1" if n == white else "1-0", "%s %s" % (self.cfg.names[n - 1], text))
        self.rec["fault"] = (kind, n)

    def run(self, engines, referee):
        """Plays the game; returns its record.  Engines that fault are discarded."""
        os.makedirs(self.cfg.games_dir, exist_ok=True)
        stem = os.path.join(self.cfg.games_dir, "%04d" % (self.index + 1))
        self.logfile = open(stem + ".log", "w")
        referee.child.log = self.log
        try:
            self.play(engines, referee)
        except RefereeError as e:
            self.end("*", str(e))
        except Abort:
            self.end("*", "interrupted")
        finally:
            for eng in engines.values():
                if eng.child:
                    eng.child.log = None
            referee.child.log = None
        if self.rec["fault"]:
            engines[self.rec["fault"][1]].discard()
        self.rec["plies"] = len(self.moves)
        self.rec["seconds"] = time.monotonic() - self.t0
        self.log("result %s {%s}" % (self.rec["result"], self.rec["reason"]))
        self.logfile.close()
        self.rec["pgn"] = self.pgn()
        with open(stem + ".pgn", "w") as f:
            f.write(self.rec["pgn"])
        return self.rec

    def play(self, engines, referee):
        cfg, fen = self.cfg, self.rec["fen"]
        # 1. Both engines ready, the referee on the opening.
        for n in (1, 2):
            trouble = engines[n].ready_for_game(self.log)
            if trouble:
                return self.lose(n, "crash", "did not start the game: %s" % trouble)
        referee.set_position(fen, [])
        side = fen.split()[1]
        clock = {c: cfg.base_ms[self.engine_of(c)] for c in "wb"}
        inc = {c: cfg.inc_ms[self.engine_of(c)] for c in "wb"}
        position = "position fen " + fen
        while True:
            # 2. The referee says whether the game has ended.
            status = referee.ask("status")
            if status == "mate":
                return self.end("0-1" if side == "w" else "1-0", "checkmate")
            if status in STATUS_ENDS:
                return self.end(*STATUS_ENDS[status])
            if status != "ongoing":
                raise RefereeError("referee answered 'status' with '%s'" % status)
            if cfg.max_plies and len(self.moves) >= cfg.max_plies:
                self.rec["adjudicated"] = True
                return self.end("1/2-1/2", "adjudicated draw after %d plies" % len(self.moves))
            legal = referee.legal()

            # 3. The side to move thinks on its own clock.
            n = self.engine_of(side)
            eng = engines[n].child
            try:
                for m in (1, 2):
                    try:
                        engines[m].child.drain()  # lines that came unasked
                    except Disconnected as e:
                        return self.lose(m, "crash", "crashed: %s" % e)
                eng.send(position + (" moves " + " ".join(self.moves) if self.moves else ""))
                if cfg.nodes:
                    # A node limit a move and no clock (the tuner's games):
                    # the base time is only the longest wait for one move.
                    t_go = eng.send("go nodes %d" % cfg.nodes)
                    clock[side] = cfg.base_ms[n]
                else:
                    t_go = eng.send("go wtime %d btime %d winc %d binc %d" % (
                        max(0, round(clock["w"])), max(0, round(clock["b"])), inc["w"],
                        inc["b"]))
                deadline = t_go + (clock[side] + cfg.tolerance) / 1000.0
                infos = []
                while True:
                    item = eng.get(deadline)
                    if item is None:
                        return self.lose(n, "time", "lost on time: no move within %.0f ms + %d ms" % (
                            max(0.0, clock[side]), cfg.tolerance))
                    t_best, line = item
                    if line.startswith("bestmove"):
                        break
                    if line.startswith("info"):
                        infos.append(line)
            except Disconnected as e:
                return self.lose(n, "crash", "crashed: %s" % e)

            # 4. Charge the time; check the move.
            used = (t_best - t_go) * 1000.0
            if used > clock[side] + cfg.tolerance:
                return self.lose(n, "time", "lost on time: %.0f ms used of %.0f ms + %d ms" % (
                    used, clock[side], cfg.tolerance))
            clock[side] += inc[side] - used
            words = line.split()
            text = words[1] if len(words) > 1 else ""
            move = text.lower()
            if len(move) == 5 and move[4] == "n":
                move = move[:4] + "m"  # commoner promotion, as the referee writes it
            if move not in legal:
                return self.lose(n, "illegal", "played an illegal move: '%s'" % (text or line))

            # 5. Play it.
            self.moves.append(move)
            self.comments.append(" ".join(x for x in (last_score(infos), "%.3fs" % (used / 1000))
                                          if x))
            referee.set_position(fen, self.moves)
            side = "b" if side == "w" else "w"

    def pgn(self):
        rec, cfg = self.rec, self.cfg
        white, black = (cfg.names if rec["engine1_white"] else cfg.names[::-1])
        kind = rec["fault"][0] if rec["fault"] else None
        termination = {"time": "time forfeit", "illegal": "rules infraction",
                       "crash": "abandoned"}.get(kind) or (
            "adjudication" if rec["adjudicated"] else
            "unterminated" if rec["result"] == "*" else "normal")
        tags = [("Event", cfg.event), ("Site", "match.py"), ("Date", time.strftime("%Y.%m.%d")),
                ("Round", str(rec["index"] + 1)), ("White", white), ("Black", black),
                ("Result", rec["result"]), ("Variant", "knightmate"), ("TimeControl", cfg.tc),
                ("FEN", rec["fen"]), ("SetUp", "1"), ("PlyCount", str(len(self.moves))),
                ("Termination", termination)]
        out = ["[%s \"%s\"]" % (k, v.replace("\\", "\\\\").replace('"', '\\"')) for k, v in tags]
        fields = rec["fen"].split()
        number, black_moves = int(fields[5]) if len(fields) > 5 else 1, fields[1] == "b"
        words = []
        for i, (move, comment) in enumerate(zip(self.moves, self.comments)):
            if not black_moves:
                words.append("%d." % number)
            elif i == 0:
                words.append("%d..." % number)
            words += [move, "{%s}" % comment]
            if black_moves:
                number += 1
            black_moves = not black_moves
        words += ["{%s}" % rec["reason"].replace("{", "(").replace("}", ")"), rec["result"]]
        lines, line = [], ""
        for w in words:
            if line and len(line) + 1 + len(w) > 79:
                lines.append(line)
                line = w
            else:
                line = line + " " + w if line else w
        return "\n".join(out) + "\n\n" + "\n".join(lines + [line]) + "\n\n"


# ---------------------------------------------------------------- the match

class Config:
    """Everything a game needs to know, fixed before the first game."""

    def __init__(self, args, openings):
        self.names = args.names
        self.argv = args.argv
        self.options = {1: args.option1, 2: args.option2}
        base, inc = parse_tc(args.tc)
        self.base_ms = {1: base, 2: base / args.odds2}
        self.inc_ms = {1: inc, 2: round(inc / args.odds2)}
        # With nodes, each move is searched to that many nodes (go nodes N)
        # and the time control's base is only the longest wait for a move.
        self.nodes = getattr(args, "nodes", None)
        self.tc = args.tc if not self.nodes else "nodes %d" % self.nodes
        self.tolerance = args.tolerance
        self.max_plies = args.max_plies
        self.startup_timeout = args.startup_timeout
        self.openings = openings
        self.out = args.out
        self.games_dir = os.path.join(args.out, "games")
        self.event = "%s vs %s" % tuple(args.names)

    def opening_of(self, index):
        """(opening number in its file from 0, or None for the start position,
        FEN) of game index: pair k (games 2k and 2k + 1) has opening k of the
        list, which holds one for each pair."""
        if not self.openings:
            return None, START_FEN
        return self.openings[index // 2]


def parse_tc(text):
    """'BASE[+INC]' seconds as (base ms, increment ms), both integers."""
    base, _, inc = text.partition("+")
    b, i = float(base), float(inc or 0)
    if b <= 0 or i < 0:
        raise ValueError("bad time control '%s'" % text)
    return int(round(b * 1000)), int(round(i * 1000))


def load_openings(path, referee_program, scratch, shuffle, seed):
    """(number from 0, FEN) of each position of an openings file ('#' starts a
    comment), each checked by the referee (run in folder scratch): it must be
    readable and the game not over.  Shuffled by seed when asked."""
    fens = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split(";", 1)[0].strip()
            if line:
                # The commoner as M/m, which Tarn and Fairy-Stockfish both read.
                fields = line.split()
                fields[0] = fields[0].replace("N", "M").replace("n", "m")
                fens.append(" ".join((fields + ["0", "1"][max(0, len(fields) - 4):])[:6]))
    if not fens:
        raise ValueError("%s: no positions" % path)
    if len(set(fens)) != len(fens):
        raise ValueError("%s: a position appears twice" % path)
    ref = Referee(referee_program, scratch, threading.Event())
    try:
        for fen in fens:
            ref.set_position(fen, [])
            if ref.ask("status") != "ongoing":
                raise ValueError("%s: the game is over in %s" % (path, fen))
    except RefereeError as e:
        raise ValueError("%s: %s" % (path, e))
    finally:
        ref.close()
    numbered = list(enumerate(fens))
    if shuffle:
        random.Random(seed).shuffle(numbered)
    return numbered


class Match:
    """The games handed to the workers, the records that come back, and the
    decision to stop."""

    def __init__(self, cfg, args):
        self.cfg = cfg
        self.args = args
        self.lock = threading.Lock()
        self.next_index = 0
        self.stop = threading.Event()  # no new games; running games abort
        self.stop_reason = None  # 'interrupted' or 'sprt'
        self.results = queue.Queue()
        self.records = []
        self.decision = None  # 'H0' or 'H1' once the SPRT has stopped
        self.llr = 0.0

    def take(self):
        with self.lock:
            if self.stop.is_set() or self.next_index >= self.args.games:
                return None
            self.next_index += 1
            return self.next_index - 1

    def worker(self, number):
        cfg = self.cfg
        home = os.path.join(cfg.out, "workers", str(number))
        engines = {}
        for n in (1, 2):
            os.makedirs(os.path.join(home, "e%d" % n), exist_ok=True)
            engines[n] = Engine(n, cfg.argv[n], cfg.options[n], os.path.join(home, "e%d" % n),
                                cfg.startup_timeout, self.stop)
        referee = None
        try:
            while True:
                index = self.take()
                if index is None:
                    break
                if referee is None or referee.child.proc.poll() is not None:
                    referee = Referee(self.args.referee, home, self.stop)
                rec = Game(cfg, index).run(engines, referee)
                if rec["result"] == "*":
                    referee.close()
                    referee = None
                    for eng in engines.values():
                        eng.discard()
                self.results.put(rec)
        finally:
            for eng in engines.values():
                eng.close()
            if referee:
                referee.close()

    def counts(self):
        return outcome_counts(self.records, self.args.model)

    def add(self, rec):
        """Takes in a finished game; with an SPRT, may decide the match."""
        if self.stop_reason == "sprt":
            rec["dropped"] = True  # running at the decision: not counted
            return
        self.records.append(rec)
        if self.args.sprt and self.decision is None:
            elo0, elo1 = self.args.sprt
            self.llr = sprt_llr(self.counts(), MODEL_VALUES[self.args.model], elo0, elo1)
            lower, upper = sprt_bounds(self.args.alpha, self.args.beta)
            if self.llr <= lower or self.llr >= upper:
                self.decision = "H1" if self.llr >= upper else "H0"
                self.stop_reason = "sprt"
                self.stop.set()

    def run(self):
        workers = [threading.Thread(target=self.worker, args=(k + 1,), daemon=True)
                   for k in range(self.args.jobs)]
        for w in workers:
            w.start()
        told = False
        while any(w.is_alive() for w in workers) or not self.results.empty():
            if self.stop_reason == "interrupted" and not told:
                say("interrupted: stopping the games still running")
                told = True
            try:
                rec = self.results.get(timeout=0.2)
            except queue.Empty:
                continue
            self.add(rec)
            if rec["dropped"]:
                continue
            say(game_line(rec, self.cfg))
            done = len(self.records)
            if (self.args.report and done % self.args.report == 0) or self.decision:
                say(running_line(self))

    def interrupt(self):
        """Called by the signal handler: only sets flags (it may come while the
        main thread holds the print lock)."""
        if self.stop_reason is None:
            self.stop_reason = "interrupted"
        self.stop.set()


def game_line(rec, cfg):
    white, black = cfg.names if rec["engine1_white"] else cfg.names[::-1]
    opening = "-" if rec["opening"] is None else str(rec["opening"] + 1)
    return "%5d %5s  %-18s %-18s %-8s %5d  %s" % (
        rec["index"] + 1, opening, white[:18], black[:18], rec["result"], rec["plies"],
        rec["reason"])


def table_header():
    return "%5s %5s  %-18s %-18s %-8s %5s  %s" % (
        "game", "open", "white", "black", "result", "plies", "how it ended")


def wdl(records):
    w = d = l = 0
    for rec in records:
        p = game_points(rec)
        w, d, l = w + (p == 1.0), d + (p == 0.5), l + (p == 0.0)
    return w, d, l


def elo_texts(match):
    elo, err = elo_interval(match.counts(), MODEL_VALUES[match.args.model])
    if elo is None:
        return "n/a", "n/a"
    return "%+.1f" % elo, ("%.1f" % err if math.isfinite(err) else "inf")


def running_line(match):
    w, d, l = wdl(match.records)
    n = w + d + l
    elo, err = elo_texts(match)
    text = "  after %d games: +%d =%d -%d, %.1f%%, elo %s +/- %s" % (
        len(match.records), w, d, l, 100.0 * (w + d / 2) / n if n else 0.0, elo, err)
    if match.args.sprt:
        lower, upper = sprt_bounds(match.args.alpha, match.args.beta)
        text += ", llr %.2f (%.2f, %.2f)" % (match.llr, lower, upper)
    return text


def summary_lines(match, wall):
    args, cfg, recs = match.args, match.cfg, match.records
    w, d, l = wdl(recs)
    n = w + d + l
    pct = 100.0 * (w + d / 2) / n if n else 0.0
    unfinished = sum(1 for r in recs if game_points(r) is None)
    adjudicated = sum(1 for r in recs if r["adjudicated"])
    faults = {(k, e): 0 for k in FAULT_KINDS for e in (1, 2)}
    for r in recs:
        if r["fault"]:
            faults[r["fault"]] += 1
    counts = match.counts()
    elo, err = elo_texts(match)
    lower, upper = sprt_bounds(args.alpha, args.beta)
    if not args.sprt:
        sprt_text = "no SPRT"
    else:
        verdict = {"H1": "H1 accepted", "H0": "H0 accepted"}.get(match.decision, "no decision")
        sprt_text = "SPRT elo0 %g elo1 %g alpha %g beta %g (%s): LLR %.2f (%.2f, %.2f), %s" % (
            args.sprt[0], args.sprt[1], args.alpha, args.beta, args.model, match.llr, lower, upper,
            verdict)
    outcomes = ("pairs (engine 1 points 0, 1/2, 1, 3/2, 2)" if args.model == "pentanomial"
                else "games (engine 1 points 0, 1/2, 1)")
    dropped = match.next_index - len(recs)
    lines = ["Engine 1: %s   Engine 2: %s" % tuple(cfg.names),
             "Games: %d (finished %d, unfinished %d, adjudicated draws %d%s)" % (
                 len(recs), n, unfinished, adjudicated,
                 ", %d dropped at the %s" % (dropped, "SPRT stop" if match.stop_reason == "sprt"
                                              else "interrupt") if dropped else ""),
             "Engine 1: wins %d, draws %d, losses %d; score %.1f/%d = %.1f%%" % (
                 w, d, l, w + d / 2, n, pct),
             "Elo difference (logistic, engine 1 - engine 2): %s +/- %s (95 %%, %s)" % (
                 elo, err, args.model),
             "Outcomes of %s: %s" % (outcomes, " ".join(str(c) for c in counts)),
             sprt_text]
    for k in FAULT_KINDS:
        lines.append("%s: engine 1: %d, engine 2: %d" % (FAULT_TITLES[k], faults[(k, 1)],
                                                         faults[(k, 2)]))
    lines.append("Unfinished games: %d" % unfinished)
    lines.append("Wall time: %.1f s, %d game(s) at a time" % (wall, args.jobs))
    # The machine-readable line: key=value words, no spaces inside a value.
    fields = [("games", len(recs)), ("wins", w), ("draws", d), ("losses", l),
              ("score", "%.1f" % pct), ("elo", elo), ("elo95", err),
              ("model", args.model), ("outcomes", ",".join(str(c) for c in counts)),
              ("llr", "%.2f" % match.llr if args.sprt else "-"),
              ("lower", "%.2f" % lower if args.sprt else "-"),
              ("upper", "%.2f" % upper if args.sprt else "-"),
              ("sprt", (match.decision or "none") if args.sprt else "-")]
    fields += [(k, "%d/%d" % (faults[(k, 1)], faults[(k, 2)])) for k in FAULT_KINDS]
    fields += [("unfinished", unfinished), ("adjudicated", adjudicated), ("wall", "%.1f" % wall),
               ("engine1", "_".join(cfg.names[0].split())),
               ("engine2", "_".join(cfg.names[1].split()))]
    lines.append("match: " + " ".join("%s=%s" % kv for kv in fields))
    return lines


def parse_args(argv):
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="Elo is logistic: score s is -400 log10(1/s - 1) Elo, and the --sprt bounds "
               "are logistic Elo too.")
    ap.add_argument("--engine1", help="command of engine 1 (results are from its side)")
    ap.add_argument("--engine2", help="command of engine 2")
    ap.add_argument("--name1", help="name of engine 1 (default: its program's name)")
    ap.add_argument("--name2", help="name of engine 2")
    ap.add_argument("--option1", action="append", default=[], metavar="NAME[=VALUE]",
                    help="UCI option of engine 1, repeatable; a bare NAME presses a button")
    ap.add_argument("--option2", action="append", default=[], metavar="NAME[=VALUE]",
                    help="UCI option of engine 2")
    ap.add_argument("--tc", default="2+0.02", help="BASE[+INC] in seconds (default 2+0.02)")
    ap.add_argument("--odds2", type=float, default=1.0,
                    help="engine 2's base and increment are divided by this (default 1)")
    ap.add_argument("--games", type=int, default=100,
                    help="games to play; with --sprt the most to play (default 100)")
    ap.add_argument("-j", "--jobs", type=int, default=1, help="games at once (default 1)")
    ap.add_argument("--openings", default=DEFAULT_OPENINGS,
                    help="file of FENs, one a line; each pair of games has one of its own, "
                         "played with colours swapped; 'startpos': every pair from the start "
                         "position (default %s)" % DEFAULT_OPENINGS)
    ap.add_argument("--shuffle", action="store_true", help="openings in random order")
    ap.add_argument("--seed", type=int, default=1, help="seed of --shuffle (default 1)")
    ap.add_argument("--out", help="folder for the game logs, PGNs and summary "
                                  "(default match-YYYYmmdd-HHMMSS)")
    ap.add_argument("--tolerance", type=int, default=50,
                    help="ms an engine may overrun its clock in a game before it loses "
                         "(default 50)")
    ap.add_argument("--max-plies", type=int, default=1000,
                    help="a game this long is adjudicated a draw (default 1000, 0: never)")
    ap.add_argument("--sprt", type=float, nargs=2, metavar=("ELO0", "ELO1"),
                    help="stop when the SPRT of ELO0 against ELO1 (logistic Elo) decides")
    ap.add_argument("--alpha", type=float, default=0.05, help="SPRT false H1 rate (default 0.05)")
    ap.add_argument("--beta", type=float, default=0.05, help="SPRT false H0 rate (default 0.05)")
    ap.add_argument("--model", choices=("pentanomial", "trinomial"), default="pentanomial",
                    help="outcomes of the SPRT and the Elo interval: game pairs or games "
                         "(default pentanomial)")
    ap.add_argument("--report", type=int, default=10,
                    help="a running summary every this many games (default 10, 0: none)")
    ap.add_argument("--referee", default=DEFAULT_REFEREE,
                    help="tarn-tool program of the referee (default %s)" % DEFAULT_REFEREE)
    ap.add_argument("--startup-timeout", type=float, default=10.0,
                    help="seconds to answer uci and isready (default 10)")
    ap.add_argument("--cluster", nargs="?", const="local", metavar="ADDRESS",
                    help="play on a Dask cluster: a local one of -j workers, or the scheduler "
                         "at ADDRESS (tcp://127.0.0.1:PORT, or tls://HOST:PORT with --tls-*)")
    ap.add_argument("--bench-depth", type=int, default=8,
                    help="with --cluster: depth of the engines' signatures (default 8)")
    ap.add_argument("--tls-ca", help="with --cluster: the CA of the cluster's certificates")
    ap.add_argument("--tls-cert", help="with --cluster: this client's certificate")
    ap.add_argument("--tls-key", help="with --cluster: this client's private key")
    ap.add_argument("--selftest", action="store_true", help="check the Elo and SPRT arithmetic")
    args = ap.parse_args(argv)
    if args.selftest:
        return args
    if not args.engine1 or not args.engine2:
        ap.error("--engine1 and --engine2 are needed")
    if args.odds2 <= 0 or args.games < 1 or args.jobs < 1 or args.tolerance < 0:
        ap.error("--odds2, --games and -j must be above 0, --tolerance not below 0")
    if args.sprt and not (0 < args.alpha < 1 and 0 < args.beta < 1):
        ap.error("--alpha and --beta lie between 0 and 1")
    if args.sprt and args.sprt[0] >= args.sprt[1]:
        ap.error("--sprt needs ELO0 below ELO1")
    try:
        parse_tc(args.tc)
        args.argv = {1: engine_argv(args.engine1), 2: engine_argv(args.engine2)}
    except ValueError as e:
        ap.error(str(e))
    names = [args.name1 or default_name(args.argv[1]), args.name2 or default_name(args.argv[2])]
    if names[0] == names[1]:
        names = [names[0] + " (1)", names[1] + " (2)"]
    args.names = names
    args.referee = os.path.abspath(args.referee)
    if not os.access(args.referee, os.X_OK):
        ap.error("no referee at %s (build it with make)" % args.referee)
    args.out = os.path.abspath(args.out or time.strftime("match-%Y%m%d-%H%M%S"))
    return args


def cluster_python(argv):
    """With --cluster under a Python that lacks distributed, runs the same
    command under /usr/bin/python3 (Debian's, where python3-distributed
    installs) instead; returns only when there is nothing to switch to."""
    try:
        import distributed  # noqa: F401
        return
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.access(system, os.X_OK):
        os.execv(system, [system, os.path.abspath(__file__)] + argv)


def main(argv):
    args = parse_args(argv)
    if args.selftest:
        return selftest()
    if args.cluster:
        cluster_python(argv)
        import cluster
        cluster.need_distributed()
    os.makedirs(args.out, exist_ok=True)
    try:
        openings = (load_openings(args.openings, args.referee, args.out, args.shuffle, args.seed)
                    if args.openings != "startpos" else [])
    except (OSError, ValueError) as e:
        sys.exit("match: %s" % e)
    pairs = (args.games + 1) // 2
    if openings and pairs > len(openings):
        sys.exit("match: %d games are %d pairs, each with an opening of its own, and %s has "
                 "%d openings" % (args.games, pairs, args.openings, len(openings)))
    cfg = Config(args, openings)
    match = Match(cfg, args)
    # Ctrl-C, and TERM from a script, end the match with its summary.
    signal.signal(signal.SIGINT, lambda *_: match.interrupt())
    signal.signal(signal.SIGTERM, lambda *_: match.interrupt())
    # A lower switch interval lets a reader thread take its read's time sooner.
    sys.setswitchinterval(0.001)
    say("match: %s vs %s, tc %s%s, %d games at most, %d at a time, tolerance %d ms, %s" % (
        cfg.names[0], cfg.names[1], args.tc, " (engine 2 / %g)" % args.odds2
        if args.odds2 != 1 else "", args.games, args.jobs, args.tolerance,
        "%d openings from %s%s" % (len(openings), args.openings, ", shuffled"
                                   if args.shuffle else "") if openings else "start position"),
        "output: %s" % args.out, "", table_header())
    start = time.monotonic()
    status = 0
    if args.cluster:
        try:
            status = cluster.play_match(match, say)
        except (ValueError, cluster.Refused) as e:
            say("match: %s" % e)
            status = 2
    else:
        match.run()
    wall = time.monotonic() - start
    match.records.sort(key=lambda r: r["index"])
    lines = summary_lines(match, wall)
    with open(os.path.join(args.out, "games.pgn"), "w") as f:
        f.writelines(r["pgn"] for r in match.records)
    with open(os.path.join(args.out, "summary.txt"), "w") as f:
        f.write("\n".join([table_header()] + [game_line(r, cfg) for r in match.records] +
                          [""] + lines) + "\n")
    say("", *lines)
    if status:
        return status
    return 130 if match.stop_reason == "interrupted" else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
