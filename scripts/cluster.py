#!/usr/bin/python3
"""Tarn's long jobs (matches, self-play data, tuning games) on a Dask cluster.

    scripts/cluster.py scheduler [--host H] [--port P] [TLS]
    scripts/cluster.py worker ADDRESS [--nworkers N] [--cores C] [--cache DIR] [TLS]
    scripts/cluster.py local [--nworkers N] [--port P] [--cache DIR]
    scripts/cluster.py gendata --tool TARN_TOOL --out DIR --generation NAME \\
        --seeds FIRST-LAST --chunks FIRST-LAST [--cluster ADDRESS] [TLS] -- GENDATA OPTIONS
    scripts/cluster.py manifest DIR     (a generation's MANIFEST.sha256, while it runs too)
    TLS: --tls-ca CA.pem --tls-cert CERT.pem --tls-key KEY.pem

A scheduler hands out the tasks; workers (one process a game or a chunk,
`nproc` of them by default) run them; `local` is a scheduler and its workers
on this machine alone, on 127.0.0.1.  The commands that submit work
(`scripts/match.py --cluster`, `cluster.py gendata`) start a private local
cluster of their own unless given a scheduler's ADDRESS.

Plain `tcp://` connections are taken only on the loopback: whoever reaches a
scheduler's port can make its workers run any code, so across machines every
piece speaks TLS with certificates signed by the user's own CA (see README).

Three kinds of task, each a plain function of a plain dict:
- play_pair: a pair of games of a match (both engines by the sha256 of their
  programs, the time control, the opening's number and FEN, a seed),
  returning both game records with their PGN and log;
- make_chunk: a chunk of self-play data (generation, seed, chunk number, the
  tool and its options), returning the chunk's bytes and their sha256;
- tune_pair: a pair of games of a tuning step, theta + c delta against
  theta - c delta, returning the pair's score for the plus side (the
  tasks of scripts/spsa.py, the tuner).
The files a task needs (programs, networks, openings) travel with a worker
plugin, keyed by their sha256: each worker writes them into its cache and,
before any task, checks their hashes and each program's bench signature
against the one the controller measured; a worker that finds a mismatch
refuses every task of that plugin (the task raises Refused).

Dask runs a task at least once: results count only from the values the
futures return, and the controller alone writes files, each chunk under a
name that fixes its content (generation folder, seed, chunk number) and only
once: a chunk computed twice is checked against the file and not rewritten.

Needs Debian's python3-distributed, for /usr/bin/python3.
"""
import argparse
import asyncio
import hashlib
import ipaddress
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import types
import urllib.parse
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

SYSTEM_PYTHON = "/usr/bin/python3"
DEFAULT_PORT = 8786
START_FEN = "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1"
# The positions of a UCI engine's bench signature: the start and two middle
# games; nodes and best moves at a fixed depth, one thread, after ucinewgame.
BENCH_FENS = [START_FEN,
              "rmbqkbmr/2p2ppp/3p4/pp2pP2/8/3P4/PPPQP1PP/RMB1KBMR w KQkq e6 0 5",
              "r1bqkb1r/pp1ppppp/2m2m2/2p5/4P3/2M2M2/PPPP1PPP/R1BQKB1R w KQkq - 4 4"]


def cache_dir():
    """The worker's folder of files by hash and of task scratch folders."""
    return os.environ.get("TARN_CLUSTER_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "tarn-cluster")


def need_distributed():
    """Imports distributed, or exits with what to install."""
    try:
        import distributed  # noqa: F401
    except ImportError:
        sys.exit("cluster: needs Debian's python3-distributed for %s "
                 "(apt-get install python3-distributed); this is %s"
                 % (SYSTEM_PYTHON, sys.executable))


# ---------------------------------------------------------------- addresses and TLS

def is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


def split_address(address):
    """(protocol, host, port) of 'tcp://h:p', 'tls://h:p' or 'h:p'."""
    if "://" not in address:
        address = "tcp://" + address
    parsed = urllib.parse.urlsplit(address)
    if parsed.scheme not in ("tcp", "tls") or not parsed.hostname:
        raise ValueError("not a scheduler address: %s (tcp://HOST:PORT or tls://HOST:PORT)"
                         % address)
    return parsed.scheme, parsed.hostname, parsed.port or DEFAULT_PORT


def add_tls_arguments(ap):
    ap.add_argument("--tls-ca", metavar="PEM", help="the CA that signed every piece's certificate")
    ap.add_argument("--tls-cert", metavar="PEM", help="this piece's certificate")
    ap.add_argument("--tls-key", metavar="PEM", help="this piece's private key")


def security_of(args):
    """A distributed Security for the TLS files, None without them."""
    given = [args.tls_ca, args.tls_cert, args.tls_key]
    if not any(given):
        return None
    if not all(given):
        raise ValueError("TLS needs all of --tls-ca, --tls-cert and --tls-key")
    for path in given:
        if not os.path.isfile(path):
            raise ValueError("no such file: %s" % path)
    from distributed.security import Security
    return Security(tls_ca_file=args.tls_ca, require_encryption=True,
                    tls_client_cert=args.tls_cert, tls_client_key=args.tls_key,
                    tls_scheduler_cert=args.tls_cert, tls_scheduler_key=args.tls_key,
                    tls_worker_cert=args.tls_cert, tls_worker_key=args.tls_key)


def transport(protocol, host, security):
    """The protocol for host: 'tls' with the TLS files; plain 'tcp' only on
    the loopback.  Raises ValueError otherwise."""
    if protocol == "tls" and security is None:
        raise ValueError("tls:// needs --tls-ca, --tls-cert and --tls-key")
    if security is not None:
        if protocol == "tcp":
            raise ValueError("with the TLS files the address is tls://HOST:PORT")
        return "tls"
    if not is_loopback(host):
        raise ValueError("plain tcp is taken only on the loopback (127.0.0.1): %s can be reached "
                         "from other machines, and whoever reaches a scheduler can run any code "
                         "on its workers; use TLS (--tls-ca, --tls-cert, --tls-key)" % host)
    return "tcp"


def check_address(address, security):
    protocol, host, _ = split_address(address)
    return transport(protocol, host, security)


# ---------------------------------------------------------------- files by hash

def sha256_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def cached_path(sha):
    return os.path.join(cache_dir(), "files", sha)


def install_file(sha, data):
    """Writes data (whose sha256 is sha) into the cache, executable, unless a
    file of that hash is there; returns its path.  Raises Refused when the
    bytes or the cached file do not hash to sha."""
    path = cached_path(sha)
    if os.path.exists(path):
        if sha256_of(path) != sha:
            raise Refused("the cached %s does not hash to its name" % path)
        return path
    if hashlib.sha256(data).hexdigest() != sha:
        raise Refused("the bytes sent for %s do not hash to it" % sha)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".in-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.chmod(temp, 0o755)
    os.replace(temp, path)  # another process may have put the same bytes there
    return path


FILE_REF = re.compile(r"\{file:([0-9a-f]{64})\}")


def by_hash(text, files):
    """text with an existing file's path (the whole text, or the value of a
    NAME=VALUE) replaced by {file:SHA}; the file's bytes go into files."""
    name, eq, value = text.partition("=")
    path = value if eq else text
    if "/" not in path or not os.path.isfile(path):
        return text
    with open(path, "rb") as f:
        data = f.read()
    sha = hashlib.sha256(data).hexdigest()
    files[sha] = data
    ref = "{file:%s}" % sha
    return name + "=" + ref if eq else ref


def resolve(text):
    """{file:SHA} references in text replaced by the cached files' paths."""
    return FILE_REF.sub(lambda m: cached_path(m.group(1)), text)


# ---------------------------------------------------------------- signatures

class Refused(Exception):
    """A worker's files or programs do not match the controller's."""


def run_text(argv, timeout=120):
    done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise RuntimeError("%s exited with status %d: %s" % (
            " ".join(argv[:3]), done.returncode, done.stderr.strip()[-200:]))
    return done.stdout


def tool_signature(program):
    """tarn-tool's rules and search: perft 4 from the start, and the strong
    style's bench nodes at depth 8 (the classic's at depth 4)."""
    perft = run_text([program, "perft", "4", START_FEN]).split()[-1]
    strong = re.search(r"bench: (\d+) nodes", run_text([program, "bench", "--style", "strong",
                                                          "8"]))
    classic = re.search(r"bench: (\d+) nodes", run_text([program, "bench", "4"]))
    if not strong or not classic:
        raise RuntimeError("%s bench printed no node count" % program)
    return "perft %s, bench %s, strong bench %s" % (perft, classic.group(1), strong.group(1))


def uci_signature(argv, options, depth, scratch):
    """A UCI engine's nodes and best moves at a fixed depth on BENCH_FENS, with
    its options set but on one thread (so the count is repeatable)."""
    import match
    stop = threading.Event()
    child = match.Child(argv, scratch, "bench", stop)
    try:
        child.send("uci")
        if not child.expect("uciok", 20):
            raise RuntimeError("no uciok")
        for text in options:
            if text.partition("=")[0].strip().lower() != "threads":
                child.send(match.setoption_line(text))
        parts = []
        for fen in BENCH_FENS:
            child.send("ucinewgame")
            child.send("isready")
            if not child.expect("readyok", 20):
                raise RuntimeError("no readyok")
            child.send("position fen " + fen)
            child.send("go depth %d" % depth)
            nodes, deadline = "-", time.monotonic() + 120
            while True:
                item = child.get(deadline)
                if item is None:
                    raise RuntimeError("no bestmove within 120 s at depth %d" % depth)
                words = item[1].split()
                if "nodes" in words[:-1]:
                    nodes = words[words.index("nodes") + 1]
                if words[:1] == ["bestmove"]:
                    parts.append("%s %s" % (nodes, words[1] if len(words) > 1 else "-"))
                    break
        return "depth %d: %s" % (depth, ", ".join(parts))
    except match.Disconnected as e:
        raise RuntimeError("the engine %s" % e)
    finally:
        child.close()


def signature(check, scratch):
    """The signature of one check (a dict: kind 'tool' or 'uci', argv,
    options, depth) with {file:} references resolved."""
    argv = [resolve(w) for w in check["argv"]]
    if check["kind"] == "tool":
        return tool_signature(argv[0])
    return uci_signature(argv, [resolve(o) for o in check["options"]], check["depth"], scratch)


try:
    from distributed import WorkerPlugin as _PluginBase
except ImportError:  # the module is still read for its functions
    _PluginBase = object


class TarnFiles(_PluginBase):
    """The files of a job and the checks of its programs, on every worker that
    joins.  setup() installs the files into the cache, recomputes each
    program's signature and keeps the verdict (None: all agree, else why
    not) in worker.tarn_verdicts[name]; tasks read it before any work."""

    def __init__(self, name, files, checks):
        self.name = name
        self.files = files  # {sha256: bytes}
        self.checks = checks  # [{"label", "kind", "argv", "options", "depth", "signature"}]

    async def setup(self, worker):
        verdicts = getattr(worker, "tarn_verdicts", None)
        if verdicts is None:
            verdicts = worker.tarn_verdicts = {}
        verdicts[self.name] = await asyncio.get_running_loop().run_in_executor(None, self.verdict)

    def verdict(self):
        scratch = None
        try:
            for sha, data in self.files.items():
                install_file(sha, data)
            scratch = scratch_folder("check-")
            for check in self.checks:
                here = signature(check, scratch)
                if here != check["signature"]:
                    return "%s: signature here '%s', at the controller '%s'" % (
                        check["label"], here, check["signature"])
            return None
        except Exception as e:  # any failure is a refusal, with its reason
            return "%s: %s" % (type(e).__name__, e)
        finally:
            if scratch:
                shutil.rmtree(scratch, ignore_errors=True)


def prepare_files(checks, files, client):
    """Measures each check's signature here (from the cached copies, so that a
    rebuild meanwhile changes nothing), and registers the files and checks
    as a worker plugin; returns its name."""
    for sha, data in files.items():
        install_file(sha, data)
    scratch = scratch_folder("check-")
    try:
        measured = {}
        for check in checks:
            what = json.dumps([check[k] for k in ("kind", "argv", "options", "depth")])
            if what not in measured:
                try:
                    measured[what] = signature(check, scratch)
                except (RuntimeError, OSError, subprocess.SubprocessError) as e:
                    raise ValueError("the signature of %s here: %s" % (check["label"], e))
            check["signature"] = measured[what]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    digest = hashlib.sha256(json.dumps(checks, sort_keys=True).encode() +
                            "".join(sorted(files)).encode()).hexdigest()[:16]
    name = "tarn-files-%s-%s" % (digest, uuid.uuid4().hex[:8])  # one a run: see forget_files
    client.register_worker_plugin(TarnFiles(name, files, checks), name=name)
    for address, verdict in sorted(client.run(worker_verdicts, name).items()):
        if verdict:
            forget_files(client, name)
            raise Refused("worker %s refuses: %s" % (address, verdict))
    return name


def forget_files(client, plugin):
    """Takes a run's plugin off the scheduler (workers keep their verdicts and
    their cached files), so that a long-lived scheduler does not pile up the
    bytes of every run."""
    try:
        client.unregister_worker_plugin(plugin)
    except Exception:
        pass


def worker_ready(plugin):
    """Raises Refused unless this worker has checked plugin's files and agrees."""
    from distributed import get_worker
    verdicts = getattr(get_worker(), "tarn_verdicts", {})
    if plugin not in verdicts:
        raise Refused("this worker has not checked the files of %s" % plugin)
    if verdicts[plugin]:
        raise Refused("worker %s refuses: %s" % (get_worker().address, verdicts[plugin]))


def worker_verdicts(plugin):
    """{worker address: verdict} of every worker (run by client.run)."""
    from distributed import get_worker
    return getattr(get_worker(), "tarn_verdicts", {}).get(plugin, "not checked")


# ---------------------------------------------------------------- task: a pair of games

def scratch_folder(prefix):
    os.makedirs(os.path.join(cache_dir(), "work"), exist_ok=True)
    return tempfile.mkdtemp(dir=os.path.join(cache_dir(), "work"), prefix=prefix)


def watch_for_cancel(stop, finished):
    """Sets stop when the running task is cancelled (the SPRT decided, or the
    controller left); ends when finished is set."""
    try:
        from distributed import get_worker
        worker = get_worker()
        key = worker.get_current_task()
    except Exception:
        return None

    def watch():
        while not finished.wait(0.5):
            ts = worker.state.tasks.get(key)
            if ts is None or ts.state in ("cancelled", "released", "forgotten"):
                stop.set()
                return

    thread = threading.Thread(target=watch, daemon=True)
    thread.start()
    return thread


def play_pair(job):
    """Plays games 2k and 2k + 1 of a match (k = job["pair"]) from the job's
    opening, engine 1 white in the first; returns {"pair", "games": [two
    records, each with "pgn" and "log"], "worker", "seed"}.  The job holds:
    plugin, pair, seed, opening [number or None, FEN], names, engines {"1",
    "2": {"argv", "options"}} with {file:} references, referee ({file:}),
    tc, odds2, tolerance, max_plies, startup_timeout."""
    import match
    worker_ready(job["plugin"])
    sys.setswitchinterval(0.001)
    home = scratch_folder("pair-")
    stop, finished = threading.Event(), threading.Event()
    watch_for_cancel(stop, finished)
    engines, referee = {}, None
    try:
        argv = {n: [resolve(w) for w in job["engines"][str(n)]["argv"]] for n in (1, 2)}
        options = {n: [resolve(o) for o in job["engines"][str(n)]["options"]] for n in (1, 2)}
        args = types.SimpleNamespace(
            names=job["names"], argv=argv, option1=options[1], option2=options[2],
            tc=job["tc"], nodes=job.get("nodes"), odds2=job["odds2"],
            tolerance=job["tolerance"],
            max_plies=job["max_plies"], startup_timeout=job["startup_timeout"], out=home)
        number, fen = job["opening"]
        cfg = match.Config(args, [(number, fen)])
        cfg.opening_of = lambda index: (number, fen)
        for n in (1, 2):
            os.makedirs(os.path.join(home, "e%d" % n))
            engines[n] = match.Engine(n, argv[n], options[n], os.path.join(home, "e%d" % n),
                                      cfg.startup_timeout, stop)
        records = []
        for index in (2 * job["pair"], 2 * job["pair"] + 1):
            if referee is None or referee.child.proc.poll() is not None:
                referee = match.Referee(resolve(job["referee"]), home, stop)
            rec = match.Game(cfg, index).run(engines, referee)
            with open(os.path.join(cfg.games_dir, "%04d.log" % (index + 1))) as f:
                rec["log"] = f.read()
            if rec["result"] == "*":
                referee.close()
                referee = None
                for eng in engines.values():
                    eng.discard()
            records.append(rec)
        if stop.is_set():
            raise match.Abort()  # cancelled: nobody waits for this value
        from distributed import get_worker
        return {"pair": job["pair"], "seed": job["seed"], "games": records,
                "worker": get_worker().address}
    finally:
        finished.set()
        for eng in engines.values():
            eng.close()
        if referee:
            referee.close()
        shutil.rmtree(home, ignore_errors=True)


def tune_pair(job):
    """A pair of games of a tuning step: the engine with the options
    job["plus"] (theta + c delta) against itself with job["minus"]
    (theta - c delta), both on top of the engine's own options, from the
    job's opening.  Returns {"step", "pair", "seed", "plus_points" (0 to 2),
    "games"}.  The job is play_pair's, with "engine" (argv, options) in
    place of "engines", and "step", "plus", "minus"."""
    base = job["engine"]
    pair_job = dict(job)
    pair_job["engines"] = {"1": {"argv": base["argv"], "options": base["options"] + job["plus"]},
                           "2": {"argv": base["argv"], "options": base["options"] + job["minus"]}}
    result = play_pair(pair_job)
    import match
    points = [match.game_points(rec) for rec in result["games"]]
    result["step"] = job["step"]
    result["plus_points"] = None if None in points else sum(points)
    return result


# ---------------------------------------------------------------- task: a chunk of data

def make_chunk(job):
    """Chunk job["chunk"] of seed job["seed"] of a generation: `tarn-tool
    gendata` with the job's options (their {file:} references resolved),
    making that chunk alone (--first-chunk).  Returns {"generation", "seed", "chunk", "bytes", "sha256",
    "games", "positions", "seconds", "worker"}."""
    worker_ready(job["plugin"])
    home = scratch_folder("chunk-")
    try:
        out = os.path.join(home, "out")
        os.makedirs(out)
        argv = [resolve(job["tool"]), "gendata", "--out", out, "--seed", str(job["seed"]),
                "--first-chunk", str(job["chunk"]), "--chunks", str(job["chunk"] + 1)] + \
            [resolve(o) for o in job["options"]]
        began = time.monotonic()
        done = subprocess.run(argv, capture_output=True, text=True)
        seconds = time.monotonic() - began
        path = os.path.join(out, "chunk-%06d.bin" % job["chunk"])
        if done.returncode != 0 or not os.path.exists(path):
            raise RuntimeError("gendata failed (status %d): %s" % (done.returncode,
                                                                     done.stderr.strip()[-300:]))
        with open(path, "rb") as f:
            data = f.read()
        found = re.search(r"(\d+) games, (\d+) positions", done.stderr)
        from distributed import get_worker
        return {"generation": job["generation"], "seed": job["seed"], "chunk": job["chunk"],
                "bytes": data, "sha256": hashlib.sha256(data).hexdigest(),
                "games": int(found.group(1)) if found else None,
                "positions": len(data) // 32, "seconds": seconds,
                "worker": get_worker().address}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def chunk_name(seed, chunk):
    return os.path.join("seed-%d" % seed, "chunk-%06d.bin" % chunk)


def write_chunk(out, result):
    """Writes a returned chunk into out under its name, once: 'written' when
    it was new, 'same' when that file holds these bytes already.  Raises
    ValueError when the bytes do not match their checksum or the file."""
    data = result["bytes"]
    if hashlib.sha256(data).hexdigest() != result["sha256"]:
        raise ValueError("chunk %d of seed %d: the bytes do not match their checksum"
                         % (result["chunk"], result["seed"]))
    path = os.path.join(out, chunk_name(result["seed"], result["chunk"]))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".chunk-", suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        try:
            os.link(temp, path)  # never replaces a file
            return "written"
        except FileExistsError:
            if sha256_of(path) != result["sha256"]:
                raise ValueError("%s exists with other bytes than those made again" % path)
            return "same"
    finally:
        os.unlink(temp)


# ---------------------------------------------------------------- clients and clusters

# Every piece's HTTP server (health and metrics; no dashboard) answers on the
# loopback only.
HTTP_LOOPBACK = "127.0.0.1:0"


def local_cluster(nworkers, cores, port):
    """A scheduler on 127.0.0.1:port and nworkers worker processes of one thread."""
    import logging
    from distributed import LocalCluster
    return LocalCluster(n_workers=nworkers, threads_per_worker=1, processes=True,
                        host="127.0.0.1", scheduler_port=port, dashboard_address=None,
                        scheduler_kwargs={"dashboard_address": HTTP_LOOPBACK},
                        resources={"cores": cores}, memory_limit=0,
                        local_directory=os.path.join(cache_dir(), "dask"),
                        silence_logs=logging.ERROR)


def connect(address, security, nworkers, cores=1):
    """(client, local cluster or None): a private local cluster of nworkers
    processes on 127.0.0.1 when address is None, else the scheduler at
    address."""
    need_distributed()
    from distributed import Client
    if address is None:
        cluster = local_cluster(nworkers, cores, 0)
        return Client(cluster), cluster
    check_address(address, security)
    client = Client(address, security=security, timeout=30)
    return client, None


def serve_forever(coroutine_factory):
    """Runs the async pieces until SIGINT or SIGTERM."""
    async def main():
        stop = asyncio.Event()
        loop = asyncio.get_running_loop()
        for sig in (signal.SIGINT, signal.SIGTERM):
            loop.add_signal_handler(sig, stop.set)
        pieces = await coroutine_factory()
        await stop.wait()
        for piece in reversed(pieces):
            await piece.close()
    asyncio.run(main())


def cmd_scheduler(args):
    security = security_of(args)
    protocol = transport(None, args.host, security)
    from distributed import Scheduler

    async def start():
        s = await Scheduler(host=args.host, port=args.port, protocol=protocol, security=security,
                            dashboard=False, dashboard_address=HTTP_LOOPBACK)
        print("scheduler: %s" % s.address, flush=True)
        return [s]
    serve_forever(start)
    return 0


def cmd_worker(args):
    security = security_of(args)
    protocol, host, _ = split_address(args.address)
    check_address(args.address, security)
    os.environ["TARN_CLUSTER_CACHE"] = os.path.abspath(args.cache)
    from distributed import Nanny
    listen = args.host or ("127.0.0.1" if is_loopback(host) else None)
    if listen:
        transport("tls" if security else "tcp", listen, security)  # workers listen too

    async def start():
        nannies = [Nanny(args.address, nthreads=1, resources={"cores": args.cores},
                         host=listen, protocol="tls" if security else "tcp", security=security,
                         memory_limit=0, dashboard=False, dashboard_address=HTTP_LOOPBACK,
                         local_directory=os.path.join(args.cache, "dask"),
                         name="%s-%d-%d" % (socket.gethostname(), os.getpid(), i))
                   for i in range(args.nworkers)]
        await asyncio.gather(*nannies)
        print("workers: %d on %s, %d core(s) each, cache %s" % (
            args.nworkers, args.address, args.cores, args.cache), flush=True)
        return nannies
    serve_forever(start)
    return 0


def cmd_local(args):
    os.environ["TARN_CLUSTER_CACHE"] = os.path.abspath(args.cache)
    cluster = local_cluster(args.nworkers, args.cores, args.port)
    print("scheduler: %s" % cluster.scheduler_address, flush=True)
    print("workers: %d on this machine, cache %s" % (args.nworkers, args.cache), flush=True)
    done = threading.Event()
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, lambda *_: done.set())
    done.wait()
    cluster.close()
    return 0


def parse_range(text):
    first, dash, last = text.partition("-")
    a, b = int(first), int(last) if dash else int(first)
    if a < 0 or b < a:
        raise ValueError("bad range %s" % text)
    return range(a, b + 1)


GENDATA_OWN = ("--out", "--seed", "--chunks")


def cmd_gendata(args):
    """Submits the chunks the folder lacks, writes each returned chunk once,
    and writes MANIFEST.sha256 of the folder's chunks."""
    seeds, chunks = parse_range(args.seeds), parse_range(args.chunks)
    options = list(args.options)
    if options[:1] == ["--"]:
        options = options[1:]
    if any(o in GENDATA_OWN for o in options):
        raise ValueError("the cluster sets %s itself" % ", ".join(GENDATA_OWN))
    files = {}
    tool = by_hash(os.path.abspath(args.tool), files)
    if not tool.startswith("{file:"):
        raise ValueError("no tool at %s" % args.tool)
    options = [by_hash(o, files) for o in options]
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    settings = {"generation": args.generation, "tool": tool, "options": options}
    settings_path = os.path.join(out, "settings.json")
    if os.path.exists(settings_path):
        with open(settings_path) as f:
            before = json.load(f)
        if {k: before.get(k) for k in settings} != settings:
            raise ValueError("%s holds data of other settings: %s" % (out, before))
    security = security_of(args)
    client, cluster = connect(args.cluster, security, args.nworkers)
    forget = []
    try:
        checks = [{"label": "tool", "kind": "tool", "argv": [tool], "options": [], "depth": 0}]
        plugin = prepare_files(checks, files, client)
        forget = [plugin]
        settings["signature"] = checks[0]["signature"]
        if not os.path.exists(settings_path):
            with open(settings_path + ".tmp", "w") as f:
                json.dump(dict(settings, files=sorted(files)), f, indent=1)
            os.replace(settings_path + ".tmp", settings_path)
        wanted = [(s, c) for s in seeds for c in chunks
                  if args.remake or not os.path.exists(os.path.join(out, chunk_name(s, c)))]
        print("gendata: %s, %d chunks to make (%d there), on %s" % (
            args.generation, len(wanted), len(seeds) * len(chunks) - len(wanted),
            args.cluster or "a local cluster of %d workers" % args.nworkers), flush=True)
        tag = hashlib.sha256(json.dumps(settings, sort_keys=True).encode()).hexdigest()[:16]
        futures = [client.submit(make_chunk, {"plugin": plugin, "generation": args.generation,
                                              "seed": s, "chunk": c, "tool": tool,
                                              "options": options},
                                 key="tarn-chunk-%s-%d-%d" % (tag, s, c), priority=-i,
                                 resources={"cores": 1})
                   for i, (s, c) in enumerate(wanted)]
        from distributed import as_completed
        failed = 0
        for future in as_completed(futures):
            if future.status != "finished":
                failed += 1
                exc = future.exception()
                print("gendata: %s failed: %s" % (future.key, exc), flush=True)
                if isinstance(exc, Refused):
                    client.cancel(futures)
                    return 2
                continue
            result = future.result()
            how = write_chunk(out, result)
            print("gendata: %s %s: %s games, %d positions, %.1f s on %s, sha256 %s" % (
                chunk_name(result["seed"], result["chunk"]), how, result["games"],
                result["positions"], result["seconds"], result["worker"], result["sha256"]),
                flush=True)
            future.release()
        write_manifest(out)
        return 1 if failed else 0
    finally:
        for name in forget:
            forget_files(client, name)
        client.close()
        if cluster:
            cluster.close()


def write_manifest(out):
    """MANIFEST.sha256 (sha256sum's format) of every chunk in out."""
    lines = []
    for seed_dir in sorted(os.listdir(out)):
        folder = os.path.join(out, seed_dir)
        if not (seed_dir.startswith("seed-") and os.path.isdir(folder)):
            continue
        for name in sorted(os.listdir(folder)):
            if name.startswith("chunk-") and name.endswith(".bin"):
                rel = os.path.join(seed_dir, name)
                lines.append("%s  %s\n" % (sha256_of(os.path.join(out, rel)), rel))
    with open(os.path.join(out, "MANIFEST.sha256.tmp"), "w") as f:
        f.writelines(lines)
    os.replace(os.path.join(out, "MANIFEST.sha256.tmp"), os.path.join(out, "MANIFEST.sha256"))


# ---------------------------------------------------------------- the match's side

def engine_by_hash(label, argv, options, depth, files, checks):
    """{"argv", "options"} of a UCI engine with its program and the files among
    its arguments and options by hash (their bytes into files), and its check
    (a signature at depth) appended to checks."""
    hashed = [by_hash(w, files) for w in argv]
    if not hashed[0].startswith("{file:"):
        raise ValueError("%s: no program at %s" % (label, argv[0]))
    options = [by_hash(o, files) for o in options]
    checks.append({"label": label, "kind": "uci", "argv": hashed, "options": options,
                   "depth": depth})
    return {"argv": hashed, "options": options}


def referee_by_hash(program, files, checks):
    """The referee (tarn-tool) by hash, with its check appended to checks."""
    referee = by_hash(os.path.abspath(program), files)
    if not referee.startswith("{file:"):
        raise ValueError("no referee at %s" % program)
    checks.append({"label": "referee", "kind": "tool", "argv": [referee], "options": [],
                   "depth": 0})
    return referee


def match_files(cfg, args):
    """(engines, referee, checks, files) of a match: the programs and the
    files among their arguments and options by hash, with a check each."""
    files, engines, checks = {}, {}, []
    for n in (1, 2):
        engines[str(n)] = engine_by_hash("engine %d (%s)" % (n, cfg.names[n - 1]), cfg.argv[n],
                                         cfg.options[n], args.bench_depth, files, checks)
    referee = referee_by_hash(args.referee, files, checks)
    return engines, referee, checks, files


def tune_job(plugin, engine, referee, step, pair, plus, minus, opening, seed, tc,
             max_plies=1000, tolerance=50, startup_timeout=10.0, nodes=None):
    """The job of tune_pair: engine from engine_by_hash, referee from
    referee_by_hash (both registered through prepare_files as plugin); plus
    and minus the options (NAME=VALUE) of theta + c delta and theta - c
    delta; opening (number or None, FEN).  With nodes, every move is
    searched to that many nodes and tc's base is the longest wait for one."""
    return {"plugin": plugin, "pair": pair, "seed": seed, "opening": list(opening),
            "names": ["plus", "minus"], "engine": engine, "referee": referee,
            "step": step, "plus": list(plus), "minus": list(minus), "tc": tc, "nodes": nodes,
            "odds2": 1.0,
            "tolerance": tolerance, "max_plies": max_plies, "startup_timeout": startup_timeout}


def lost_pair(pair, cfg, why):
    """The two records of a pair the cluster did not return: unfinished."""
    recs = []
    for index in (2 * pair, 2 * pair + 1):
        number, fen = cfg.opening_of(index)
        recs.append({"index": index, "opening": number, "fen": fen,
                     "engine1_white": index % 2 == 0, "result": "*", "reason": why,
                     "fault": None, "adjudicated": False, "plies": 0, "seconds": 0.0,
                     "dropped": False, "pgn": ""})
    return recs


def threads_of(options):
    for text in options:
        name, _, value = text.partition("=")
        if name.strip().lower() == "threads":
            try:
                return max(1, int(value))
            except ValueError:
                return 1
    return 1


def play_match(match, say):
    """Runs a match's games on the cluster: each pair a task, submitted at
    once in order; each result taken in once, from its future; on an SPRT
    decision or an interrupt what is left is cancelled.  Returns the exit
    status (2 when a worker refused the files)."""
    import match as runner
    cfg, args = match.cfg, match.args
    engines, referee, checks, files = match_files(cfg, args)
    cores = max(threads_of(cfg.options[1]), threads_of(cfg.options[2]))
    security = security_of(args)
    client, cluster = connect(None if args.cluster == "local" else args.cluster, security,
                              args.jobs, cores)
    plugin = None
    try:
        plugin = prepare_files(checks, files, client)
        workers = client.scheduler_info()["workers"]
        if cluster is None:
            args.jobs = len(workers)  # for the summary: the workers at the start
            if not any(w.get("resources", {}).get("cores", 0) >= cores for w in workers.values()):
                say("cluster: no worker offers %d core(s) yet (cluster.py worker --cores %d): "
                    "the games wait for one" % (cores, cores))
        say("cluster: %s, %d worker(s); signatures: %s" % (
            "local" if cluster else args.cluster, len(workers),
            "; ".join("%s %s" % (c["label"], c["signature"]) for c in checks)))
        pairs = (args.games + 1) // 2
        tag = uuid.uuid4().hex[:12]
        futures = {}
        for k in range(pairs):
            number, fen = cfg.opening_of(2 * k)
            job = {"plugin": plugin, "pair": k, "seed": args.seed * 100003 + k,
                   "opening": [number, fen], "names": cfg.names, "engines": engines,
                   "referee": referee, "tc": args.tc, "odds2": args.odds2,
                   "tolerance": args.tolerance, "max_plies": args.max_plies,
                   "startup_timeout": args.startup_timeout}
            f = client.submit(play_pair, job, key="tarn-pair-%s-%d" % (tag, k), priority=-k,
                              resources={"cores": cores}, pure=False)
            futures[f] = k
        match.next_index = 2 * pairs
        pending = set(futures)
        status = dropped = 0
        while pending and not match.stop.is_set():
            done = sorted((f for f in pending if f.done()), key=futures.get)
            if not done:
                time.sleep(0.1)
                continue
            for f in done:
                pending.discard(f)
                k = futures[f]
                if f.status == "finished":
                    recs = f.result()["games"]
                else:
                    exc = f.exception()
                    if isinstance(exc, Refused):
                        say("cluster: %s" % exc)
                        match.interrupt()
                        status = 2
                        break
                    recs = lost_pair(k, cfg, "lost by the cluster: %s" % exc)
                f.release()
                for rec in recs:
                    write_game(cfg, rec)
                    match.add(rec)
                    if rec["dropped"]:
                        dropped += 1
                        continue
                    say(runner.game_line(rec, cfg))
                    n = len(match.records)
                    if (args.report and n % args.report == 0) or match.decision:
                        say(runner.running_line(match))
                if status:
                    break
        if match.stop_reason == "interrupted" and not status:
            say("interrupted: cancelling the pairs still running")
        running = set()
        if pending:
            processing = client.processing()
            ours = {f.key for f in pending}
            running = {key for keys in processing.values() for key in keys if key in ours}
            client.cancel(list(pending))
        # Games still running at the stop are dropped; pairs never started are not counted.
        match.next_index = len(match.records) + dropped + 2 * len(running)
        return status
    finally:
        if plugin:
            forget_files(client, plugin)
        client.close()
        if cluster:
            cluster.close()


def write_game(cfg, rec):
    os.makedirs(cfg.games_dir, exist_ok=True)
    stem = os.path.join(cfg.games_dir, "%04d" % (rec["index"] + 1))
    if rec.get("log") is not None:
        with open(stem + ".log", "w") as f:
            f.write(rec.pop("log"))
    if rec["pgn"]:
        with open(stem + ".pgn", "w") as f:
            f.write(rec["pgn"])


# ---------------------------------------------------------------- command line

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    p = sub.add_parser("scheduler", help="a scheduler (plain tcp on 127.0.0.1 by default)")
    p.add_argument("--host", default="127.0.0.1",
                   help="address to listen on (default 127.0.0.1; any other needs TLS)")
    p.add_argument("--port", type=int, default=DEFAULT_PORT,
                   help="port (default %d, 0: any free one)" % DEFAULT_PORT)
    add_tls_arguments(p)
    p = sub.add_parser("worker", help="workers of a scheduler, one process a task")
    p.add_argument("address", help="the scheduler, tcp://127.0.0.1:PORT or tls://HOST:PORT")
    p.add_argument("--nworkers", type=int, default=os.cpu_count() or 1,
                   help="worker processes (default nproc, %d here)" % (os.cpu_count() or 1))
    p.add_argument("--cores", type=int, default=1,
                   help="cores each process offers (a game of engines on T threads takes T; "
                        "default 1)")
    p.add_argument("--host", help="address the workers listen on (default: 127.0.0.1 for a "
                                  "scheduler on the loopback, else Dask's choice)")
    p.add_argument("--cache", default=cache_dir(), help="files by hash (default %(default)s)")
    add_tls_arguments(p)
    p = sub.add_parser("local", help="a scheduler and workers on this machine alone")
    p.add_argument("--nworkers", type=int, default=os.cpu_count() or 1,
                   help="worker processes (default nproc)")
    p.add_argument("--cores", type=int, default=1, help="cores each process offers (default 1)")
    p.add_argument("--port", type=int, default=DEFAULT_PORT, help="port (default %(default)s)")
    p.add_argument("--cache", default=cache_dir(), help="files by hash (default %(default)s)")
    p = sub.add_parser("gendata", help="self-play data on the cluster")
    p.add_argument("--tool", required=True, help="the tarn-tool program")
    p.add_argument("--out", required=True, help="the generation's folder: seed-S/chunk-N.bin")
    p.add_argument("--generation", required=True, help="the generation's name, e.g. gen3")
    p.add_argument("--seeds", required=True, help="FIRST-LAST (or one seed)")
    p.add_argument("--chunks", required=True, help="FIRST-LAST chunk numbers of each seed")
    p.add_argument("--cluster", help="the scheduler's address (default: a local cluster)")
    p.add_argument("--nworkers", type=int, default=os.cpu_count() or 1,
                   help="workers of the local cluster (default nproc)")
    p.add_argument("--remake", action="store_true",
                   help="make the chunks that are there too, and check them against the files")
    add_tls_arguments(p)
    p.add_argument("options", nargs=argparse.REMAINDER, help="-- and tarn-tool gendata's options")
    p = sub.add_parser("manifest", help="MANIFEST.sha256 of a generation's chunks, now")
    p.add_argument("out", help="the generation's folder")
    args = ap.parse_args(argv)
    if args.command == "manifest":
        if not os.path.isdir(args.out):
            sys.exit("cluster: no folder %s" % args.out)
        write_manifest(os.path.abspath(args.out))
        return 0
    need_distributed()
    commands = {"scheduler": cmd_scheduler, "worker": cmd_worker, "local": cmd_local,
                "gendata": cmd_gendata}
    try:
        return commands[args.command](args)
    except (ValueError, Refused) as e:
        sys.exit("cluster: %s" % e)


if __name__ == "__main__":
    import cluster  # the tasks and the plugin pickle by reference to this module
    sys.exit(cluster.main(sys.argv[1:]))
