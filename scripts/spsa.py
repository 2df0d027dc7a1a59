#!/usr/bin/python3
"""SPSA tuning of the strong style's numbers, its games on a Dask cluster.

    scripts/spsa.py --params FILE --state FILE [--iterations N] [--pairs P]
        [--nodes N | --tc BASE+INC] [--engine build/tarn] [--option NAME=VALUE ...]
        [--cluster ADDRESS [TLS] | --nworkers N] [--seed S]
    scripts/spsa.py --show --state FILE [--window N]

The numbers to tune come from --params, one a line ('#' starts a comment):

    NAME START C A [LEAST MOST]

C is the perturbation and A the step of that number, in the usual form:
at iteration k (from 1) c_k = C / k^gamma and a_k = A / (--big-a + k)^alpha
(gamma 0.101, alpha 0.602; --big-a 40 by default).  LEAST and MOST bound it; without them the
range of src/strong/params.h is taken for a search number.  theta (the
numbers, as floats) starts at START.

Each iteration draws delta (+1 or -1 for each number) and plays --pairs
pairs of games of the engine at round(theta + c_k delta) (plus) against
itself at round(theta - c_k delta) (minus), through the cluster's
tune_pair task: both colours from one opening each of the 400, no opening
twice in an iteration.  delta, the openings and the pairs' seeds are a
function of --seed and k alone, so that an iteration is reproducible (its
games too when they are node-limited).  With s the plus side's mean score
per game over the pairs less the minus side's (-1 to 1), each number moves
by a_k s / (plus - minus), the difference of the two values the engine got
(2 c_k delta before rounding), and stays within its range.  A rule of
thumb: A = 2 C^2 (--big-a + 1)^alpha makes the first step C s: about C / 4
for the noise of six pairs, C / 5 for nine.

Only the values the tasks return count, each pair once (a task Dask ran
twice, or a result of another iteration, is ignored); a pair lost by the
cluster is submitted again (twice at most), then left out of the mean.

After each iteration the state (iteration, theta, and the history of every
iteration: delta, values played, pairs' points, theta after) is written
atomically into --state; run the same command again to resume after the
last iteration written (the setup must be the same; --iterations may grow).
Each line printed names the iteration, its score, theta and the running
estimate (theta's mean over the last --window iterations).

By default the games are node-limited (--nodes, every move searched to that
many nodes): reproducible, and not disturbed by a loaded machine; --tc
plays them on a clock instead.

Needs Debian's python3-distributed, for /usr/bin/python3.
"""
import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

ALPHA = 0.602
GAMMA = 0.101
PARAMS_H = os.path.join(os.path.dirname(HERE), "src", "strong", "params.h")
STATE_FORMAT = 1


# ---------------------------------------------------------------- the numbers

def header_ranges(path=PARAMS_H):
    """{name: (least, most)} of the search numbers in params.h ({} without it)."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return {}
    return {m.group(1): (int(m.group(3)), int(m.group(4)))
            for m in re.finditer(r"X\((\w+), (-?\d+), (-?\d+), (-?\d+)\)", text)}


def read_params(path, ranges=None):
    """[{"name", "start", "c", "a", "least", "most"}] of a --params file.
    Raises ValueError on a bad line."""
    ranges = header_ranges() if ranges is None else ranges
    params, seen = [], set()
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = "%s:%d" % (path, number)
            if len(words) not in (4, 6):
                raise ValueError("%s: NAME START C A [LEAST MOST], not %r" % (where, line.strip()))
            try:
                values = [float(w) for w in words[1:]]
            except ValueError:
                raise ValueError("%s: not a number in %r" % (where, line.strip()))
            name = words[0]
            if name.lower() in seen:
                raise ValueError("%s: %s twice" % (where, name))
            seen.add(name.lower())
            start, c, a = values[:3]
            least, most = values[3:] if len(values) == 5 else ranges.get(name, (None, None))
            if c <= 0 or a <= 0:
                raise ValueError("%s: C and A must be positive" % where)
            if least is not None and not least <= start <= most:
                raise ValueError("%s: START %g outside [%g, %g]" % (where, start, least, most))
            params.append({"name": name, "start": start, "c": c, "a": a,
                           "least": least, "most": most})
    if not params:
        raise ValueError("%s: no numbers to tune" % path)
    return params


def clamp(p, value):
    if p["least"] is not None:
        value = min(max(value, p["least"]), p["most"])
    return value


# ---------------------------------------------------------------- one step

def seed_of(*parts):
    """A 32-bit number fixed by parts (the same on every machine and run)."""
    return int(hashlib.sha256(":".join(str(x) for x in parts).encode()).hexdigest()[:8], 16)


def plan_step(setup, theta, k, n_openings):
    """Iteration k's plan: {"k", "c", "a", "delta", "plus", "minus" (engine
    values), "pairs": [{"pair", "opening", "seed"}]}, a function of the
    setup, theta and k."""
    params = setup["params"]
    rng = random.Random(seed_of(setup["seed"], "step", k))
    delta = {p["name"]: rng.choice((-1, 1)) for p in params}
    c = {p["name"]: p["c"] / k ** setup["gamma"] for p in params}
    a = {p["name"]: p["a"] / (setup["big_a"] + k) ** setup["alpha"] for p in params}
    plus = {p["name"]: int(round(clamp(p, theta[p["name"]] + c[p["name"]] * delta[p["name"]])))
            for p in params}
    minus = {p["name"]: int(round(clamp(p, theta[p["name"]] - c[p["name"]] * delta[p["name"]])))
             for p in params}
    if setup["pairs"] > n_openings:
        raise ValueError("%d pairs an iteration, but %d openings" % (setup["pairs"], n_openings))
    openings = rng.sample(range(n_openings), setup["pairs"])
    pairs = [{"pair": j, "opening": o, "seed": seed_of(setup["seed"], "pair", k, j)}
             for j, o in enumerate(openings)]
    return {"k": k, "c": c, "a": a, "delta": delta, "plus": plus, "minus": minus,
            "pairs": pairs}


def collect(results, step):
    """{pair: plus points} of the results that belong to step, each pair
    counted once (the first value returned), unfinished pairs (points None)
    left out."""
    points = {}
    wanted = {p["pair"] for p in step["pairs"]}
    for r in results:
        if r.get("step") != step["k"] or r.get("pair") not in wanted:
            continue
        if r.get("plus_points") is None or r["pair"] in points:
            continue
        points[r["pair"]] = float(r["plus_points"])
    return points


def apply_step(setup, state, step, points):
    """theta moved by the step's pairs' points; the iteration recorded in
    the state's history."""
    theta = dict(state["theta"])
    score = (sum(points.values()) - len(points)) / len(points) if points else 0.0
    if points:
        for p in setup["params"]:
            name = p["name"]
            spread = step["plus"][name] - step["minus"][name]
            if spread:
                theta[name] = clamp(p, theta[name] + step["a"][name] * score / spread)
    state["theta"] = theta
    state["iteration"] = step["k"]
    state["games"] = state.get("games", 0) + 2 * len(points)
    state["history"].append({"k": step["k"], "delta": step["delta"], "plus": step["plus"],
                             "minus": step["minus"],
                             "points": [[j, points[j]] for j in sorted(points)],
                             "score": score, "theta": theta})
    return score


def estimate(state, window):
    """theta's mean over the last window iterations (theta before any)."""
    recent = [h["theta"] for h in state["history"][-window:]] or [state["theta"]]
    return {name: sum(t[name] for t in recent) / len(recent) for name in state["theta"]}


# ---------------------------------------------------------------- the state file

def new_state(setup):
    return {"format": STATE_FORMAT, "setup": setup, "iteration": 0, "games": 0,
            "theta": {p["name"]: float(p["start"]) for p in setup["params"]}, "history": []}


def load_state(path, setup):
    """The state in path (None when there is none); ValueError when it holds
    another setup."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        try:
            state = json.load(f)
        except ValueError as e:
            raise ValueError("%s: not a state file (%s)" % (path, e))
    if not isinstance(state, dict) or state.get("format") != STATE_FORMAT:
        raise ValueError("%s: not a state file of this tuner" % path)
    if state["setup"] != setup:
        differ = sorted(k for k in set(setup) | set(state["setup"])
                        if setup.get(k) != state["setup"].get(k))
        raise ValueError("%s holds a run of another setup (%s differ); give another --state"
                         % (path, ", ".join(differ)))
    return in_order(state)


def in_order(state):
    """The state with theta in the order of the numbers' file."""
    state["theta"] = {p["name"]: state["theta"][p["name"]] for p in state["setup"]["params"]}
    return state


def save_state(path, state):
    """Writes the state into path atomically (a whole file or the old one)."""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".spsa-", suffix=".tmp")
    try:
        with os.fdopen(fd, "w") as f:
            json.dump(state, f, indent=1, sort_keys=True)
            f.write("\n")
            f.flush()
            os.fsync(f.fileno())
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


# ---------------------------------------------------------------- the loop

def values_line(values, digits):
    return " ".join("%s=%.*f" % (name, digits, v) for name, v in values.items())


def tune(setup, state, state_path, iterations, play, n_openings, say, window=20):
    """Runs iterations up to the given count, each planned, played (play(step)
    returns an iterable of tune_pair results), counted and saved; returns
    the state."""
    while state["iteration"] < iterations:
        step = plan_step(setup, state["theta"], state["iteration"] + 1, n_openings)
        points = collect(play(step), step)
        score = apply_step(setup, state, step, points)
        save_state(state_path, state)
        say("spsa: iteration %d/%d: %d pairs, plus %+.3f a game, %d games in all, %s" % (
            step["k"], iterations, len(points), score, state["games"],
            time.strftime("%H:%M:%S UTC", time.gmtime())))
        say("  theta    %s" % values_line(state["theta"], 2))
        say("  estimate %s (mean of the last %d)" % (
            values_line(estimate(state, window), 1), min(window, len(state["history"]))))
    return state


# ---------------------------------------------------------------- games on the cluster

def options_of(values):
    return ["%s=%d" % (name, v) for name, v in values.items()]


class ClusterPlay:
    """play(step) through the cluster's tune_pair: the step's pairs submitted
    at once; a pair lost (an error, or an unfinished game) submitted again,
    twice at most."""

    RETRIES = 2

    def __init__(self, client, cluster_module, plugin, engine, referee, openings, args, tag):
        self.client, self.cluster = client, cluster_module
        self.plugin, self.engine, self.referee = plugin, engine, referee
        self.openings, self.args, self.tag = openings, args, tag

    def job(self, step, pair):
        number, fen = self.openings[pair["opening"]]
        return self.cluster.tune_job(
            self.plugin, self.engine, self.referee, step=step["k"], pair=pair["pair"],
            plus=options_of(step["plus"]), minus=options_of(step["minus"]),
            opening=(number, fen), seed=pair["seed"], tc=self.args.tc,
            max_plies=self.args.max_plies, tolerance=self.args.tolerance,
            nodes=self.args.nodes)

    def __call__(self, step):
        from distributed import as_completed
        futures = {}
        for pair in step["pairs"]:
            f = self.client.submit(self.cluster.tune_pair, self.job(step, pair),
                                   key="tarn-tune-%s-%d-%d-0" % (self.tag, step["k"],
                                                                 pair["pair"]),
                                   priority=-pair["pair"], resources={"cores": 1}, pure=False)
            futures[f] = (pair, 0)
        results = []
        queue = as_completed(list(futures))
        for f in queue:
            pair, tries = futures.pop(f)
            if f.status == "finished":
                result = f.result()
                if result.get("plus_points") is not None:
                    results.append(result)
                    faults = ["%s %s" % (g["fault"][0], g["reason"]) for g in result["games"]
                              if g.get("fault")]
                    if faults:
                        print("spsa: iteration %d pair %d: %s" % (
                            step["k"], pair["pair"], "; ".join(faults)), flush=True)
                    f.release()
                    continue
                why = "an unfinished game"
            else:
                exc = f.exception()
                if isinstance(exc, self.cluster.Refused):
                    raise exc
                why = "%s: %s" % (type(exc).__name__, exc)
            f.release()
            if tries < self.RETRIES:
                print("spsa: iteration %d pair %d lost (%s): again" % (
                    step["k"], pair["pair"], why), flush=True)
                g = self.client.submit(self.cluster.tune_pair, self.job(step, pair),
                                       key="tarn-tune-%s-%d-%d-%d" % (
                                           self.tag, step["k"], pair["pair"], tries + 1),
                                       resources={"cores": 1}, pure=False)
                futures[g] = (pair, tries + 1)
                queue.add(g)
            else:
                print("spsa: iteration %d pair %d lost (%s): left out" % (
                    step["k"], pair["pair"], why), flush=True)
        return results


def show(path, window):
    """Prints what the state file holds."""
    with open(path) as f:
        state = in_order(json.load(f))
    values = estimate(state, window)
    print("spsa: %s: iteration %d, %d games" % (path, state["iteration"], state["games"]))
    print("  start    %s" % values_line({p["name"]: p["start"] for p in
                                         state["setup"]["params"]}, 0))
    print("  theta    %s" % values_line(state["theta"], 2))
    print("  estimate %s (mean of the last %d)" % (values_line(values, 2),
                                                  min(window, len(state["history"]))))
    print("  options  %s" % " ".join("--option1 %s=%d" % (n, round(v))
                                     for n, v in values.items()))
    return 0


def parse_args(argv):
    import cluster
    import match
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--params", help="the numbers: NAME START C A [LEAST MOST]")
    ap.add_argument("--show", action="store_true",
                    help="print the state's iteration, games, theta and estimate, and the "
                         "estimate as match.py options; play nothing")
    ap.add_argument("--state", required=True, help="the state file (resumed when it exists)")
    ap.add_argument("--iterations", type=int, default=400, help="iterations in all (400)")
    ap.add_argument("--pairs", type=int, default=6, help="pairs of games an iteration (6)")
    ap.add_argument("--big-a", type=float, default=40.0,
                    help="A of a_k (default 40: a tenth of the iterations planned is usual)")
    ap.add_argument("--alpha", type=float, default=ALPHA, help="(default %(default)s)")
    ap.add_argument("--gamma", type=float, default=GAMMA, help="(default %(default)s)")
    ap.add_argument("--seed", type=int, default=1, help="delta, openings and pairs' seeds (1)")
    ap.add_argument("--nodes", type=int, default=20000,
                    help="nodes a move (default 20000; 0: play on the clock of --tc)")
    ap.add_argument("--tc", default=None,
                    help="BASE[+INC] seconds (with --nodes: the longest wait for a move, "
                         "default 10; without: the clock, default 2+0.02)")
    ap.add_argument("--engine", default=os.path.join(os.path.dirname(HERE), "build", "tarn"))
    ap.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                    help="an engine option for both sides, after Style=Strong (repeatable)")
    ap.add_argument("--referee", default=match.DEFAULT_REFEREE)
    ap.add_argument("--openings", default=match.DEFAULT_OPENINGS)
    ap.add_argument("--max-plies", type=int, default=600, help="adjudicated draw after (600)")
    ap.add_argument("--tolerance", type=int, default=50, help="ms over the clock (50)")
    ap.add_argument("--bench-depth", type=int, default=6,
                    help="depth of the engine's signature the workers check (6)")
    ap.add_argument("--cluster", help="the scheduler's address (default: a local cluster)")
    ap.add_argument("--nworkers", type=int, default=os.cpu_count() or 1,
                    help="workers of the local cluster (default nproc)")
    ap.add_argument("--window", type=int, default=20, help="iterations of the estimate (20)")
    cluster.add_tls_arguments(ap)
    args = ap.parse_args(argv)
    if not args.params and not args.show:
        ap.error("--params is needed")
    if args.tc is None:
        args.tc = "10" if args.nodes else "2+0.02"
    match.parse_tc(args.tc)
    args.nodes = args.nodes or None
    if args.pairs < 1 or args.iterations < 0:
        raise ValueError("--pairs must be 1 or more, --iterations 0 or more")
    return args


def main(argv):
    import cluster
    import match
    cluster.need_distributed()
    try:
        args = parse_args(argv)
        if args.show:
            return show(args.state, args.window)
        params = read_params(args.params)
    except (ValueError, OSError) as e:
        sys.exit("spsa: %s" % e)
    scratch = tempfile.mkdtemp(prefix="tarn-spsa-")
    client = local = plugin = None

    def stop(*_):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    try:
        openings = match.load_openings(args.openings, args.referee, scratch, False, 0)
        files, checks = {}, []
        options = ["Style=Strong"] + args.option
        engine = cluster.engine_by_hash("engine", [os.path.abspath(args.engine)], options,
                                        args.bench_depth, files, checks)
        referee = cluster.referee_by_hash(args.referee, files, checks)
        setup = {"params": params, "seed": args.seed, "pairs": args.pairs,
                 "big_a": args.big_a, "alpha": args.alpha, "gamma": args.gamma,
                 "nodes": args.nodes, "tc": args.tc, "max_plies": args.max_plies,
                 "options": options, "engine": engine["argv"][0],
                 "openings": hashlib.sha256(json.dumps(openings).encode()).hexdigest()}
        state = load_state(args.state, setup)
        if state is None:
            state = new_state(setup)
            save_state(args.state, state)
        print("spsa: %d numbers, %s, iteration %d of %d done, state %s" % (
            len(params), "%d nodes a move" % args.nodes if args.nodes else "tc " + args.tc,
            state["iteration"], args.iterations, args.state), flush=True)
        if state["iteration"] >= args.iterations:
            return 0
        client, local = cluster.connect(args.cluster, cluster.security_of(args), args.nworkers)
        plugin = cluster.prepare_files(checks, files, client)
        print("spsa: cluster %s, %d worker(s); signatures: %s" % (
            args.cluster or "local", len(client.scheduler_info()["workers"]),
            "; ".join("%s %s" % (c["label"], c["signature"]) for c in checks)), flush=True)
        play = ClusterPlay(client, cluster, plugin, engine, referee, openings, args,
                           hashlib.sha256(os.urandom(8)).hexdigest()[:12])
        tune(setup, state, args.state, args.iterations, play, len(openings),
             lambda text: print(text, flush=True), args.window)
        return 0
    except KeyboardInterrupt:
        print("spsa: stopped; the state holds the last iteration finished", flush=True)
        return 130
    except (ValueError, cluster.Refused, match.RefereeError) as e:
        print("spsa: %s" % e, flush=True)
        return 2
    finally:
        if plugin:
            cluster.forget_files(client, plugin)
        if client:
            client.close()
        if local:
            local.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    import spsa  # the tasks pickle by reference to the cluster module, imported by name
    sys.exit(spsa.main(sys.argv[1:]))
