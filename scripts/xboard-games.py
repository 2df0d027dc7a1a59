#!/usr/bin/env python3
"""Play Knightmate games under XBoard (in a virtual X server) and summarise them.

Every game runs in its own XBoard process under Xvfb, with HOME set to a scratch
folder, each engine in its own working directory, and a watchdog.  The engine
under test ("--engine") plays every game, colours alternating, against each
"--opponent" in turn.  The summary is read from the saved PGN and XBoard's debug
log: results, illegal or impossible moves, losses on time, false claims, engine
crashes and unfinished games, each attributed to the engine under test or its
opponent.  Exit status: 0 when the engine under test made no fault and every
game finished, 1 otherwise, 2 on a usage or set-up error.

Example:
  scripts/xboard-games.py --engine build/tarn --opponent fairymax \
      --opponent fairy-stockfish --games 2 --tc 0:10 --inc 0.1 --out /tmp/games
"""

import argparse
import concurrent.futures
import json
import math
import os
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

XBOARD = "/usr/games/xboard"
KNOWN_ENGINES = {
    "fairymax": ("Fairy-Max", "/usr/games/fairymax"),
    "fairy-max": ("Fairy-Max", "/usr/games/fairymax"),
    "fairy-stockfish": ("Fairy-Stockfish", "/usr/games/fairy-stockfish"),
    "stockfish": ("Fairy-Stockfish", "/usr/games/fairy-stockfish"),
}

# Four-ply opening lines (coordinate notation, checked legal in Knightmate).
# Each is played twice, once with each colour.
OPENINGS = [
    "e2e4 e7e5 d2d4 d7d5", "d2d4 d7d5 c2c4 e7e6", "c2c4 c7c5 b2b3 g7g6",
    "e2e4 c7c5 g2g3 d7d6", "d2d4 g7g6 e2e4 f8g7", "f2f4 d7d5 e2e3 c7c5",
    "b2b3 e7e5 c1b2 d7d6", "g2g3 d7d5 f1g2 e7e5", "e2e4 e7e6 d2d4 d7d5",
    "d2d4 f7f5 g2g3 e7e6", "c2c4 e7e5 g2g3 c7c6", "e2e3 e7e5 d2d4 d7d6",
    "a2a3 e7e5 e2e4 d7d5", "h2h4 d7d5 d2d4 c7c5", "e2e4 d7d5 e4d5 d8d5",
    "d2d4 e7e5 d4e5 d7d6", "c2c3 c7c5 d2d4 d7d6", "b2b4 e7e5 c1b2 f7f6",
    "e2e4 g7g6 d2d4 f8g7", "d2d4 d7d5 c1f4 c7c5", "e2e4 e7e5 f1c4 f8c5",
    "f2f3 e7e5 e2e4 d7d5", "c2c4 g7g6 d2d4 f8g7", "e2e4 b7b6 d2d4 c8b7",
]

SCREEN = "940x500x24"


# ----------------------------------------------------------------------------
# A few X11 requests, enough to place XBoard's engine-output window beside
# its board for the screenshot: without a window manager both open at (0, 0).
# ----------------------------------------------------------------------------

def _x11_recv(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise OSError("X11 connection closed")
        data += chunk
    return data


def _x11_reply(sock):
    head = _x11_recv(sock, 32)
    if head[0] == 0:
        raise OSError(f"X11 error {head[1]}")
    return head + _x11_recv(sock, struct.unpack("<I", head[4:8])[0] * 4)


def x11_arrange():
    """Moves the "Engine Output" window to the right of the main window."""
    num = os.environ["DISPLAY"].split(":")[1].split(".")[0]
    name = data = b""
    path = os.environ.get("XAUTHORITY", "")
    if path and os.path.exists(path):
        buf, i = open(path, "rb").read(), 0
        while i + 2 <= len(buf):
            i += 2                                   # address family
            fields = []
            for _ in range(4):                       # address, number, name, data
                n = struct.unpack(">H", buf[i:i + 2])[0]
                fields.append(buf[i + 2:i + 2 + n])
                i += 2 + n
            if fields[1] == num.encode() and fields[2] == b"MIT-MAGIC-COOKIE-1":
                name, data = fields[2], fields[3]
    pad = lambda b: b + b"\0" * (-len(b) % 4)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.connect(f"/tmp/.X11-unix/X{num}")
        sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, len(name), len(data))
                     + pad(name) + pad(data))
        head = _x11_recv(sock, 8)
        body = _x11_recv(sock, struct.unpack("<H", head[6:8])[0] * 4)
        if head[0] != 1:
            raise OSError("X11 connection refused")
        vlen, nfmt = struct.unpack("<H", body[16:18])[0], body[21]
        off = 32 + vlen + (-vlen % 4) + 8 * nfmt
        root = struct.unpack("<I", body[off:off + 4])[0]
        sock.sendall(struct.pack("<BxHI", 15, 2, root))                 # QueryTree
        tree = _x11_reply(sock)
        count = struct.unpack("<H", tree[16:18])[0]
        main = output = None
        for win in struct.unpack(f"<{count}I", tree[32:32 + 4 * count]):
            sock.sendall(struct.pack("<BxHI", 3, 2, win))              # GetWindowAttributes
            if _x11_reply(sock)[26] != 2:                              # not viewable
                continue
            sock.sendall(struct.pack("<BxHI", 14, 2, win))             # GetGeometry
            width = struct.unpack("<H", _x11_reply(sock)[16:18])[0]
            sock.sendall(struct.pack("<BxHIIIII", 20, 6, win, 39, 0, 0, 64))  # WM_NAME
            prop = _x11_reply(sock)
            title = prop[32:32 + struct.unpack("<I", prop[16:20])[0]]
            if title == b"Engine Output":
                output = win
            else:
                main = (win, width)
        if main and output:
            sock.sendall(struct.pack("<BxHIHxxii", 12, 5, output, 0x3, main[1] + 4, 0))
            sock.sendall(struct.pack("<BxH", 43, 1))                   # GetInputFocus, to sync
            _x11_reply(sock)


# ----------------------------------------------------------------------------
# Inner mode: runs inside xvfb-run, starts XBoard, watches it.
# ----------------------------------------------------------------------------

def proc_children(ppid):
    """(pid, comm, state, starttime) of the live or zombie children of ppid."""
    out = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        lp, rp = stat.find("("), stat.rfind(")")
        fields = stat[rp + 2:].split()
        if int(fields[1]) == ppid:
            out.append((int(name), stat[lp + 1:rp], fields[0], int(fields[19])))
    return out


def program_name(cmd):
    """The process name of an engine command (15 characters, as the kernel
    keeps it): its program's, or under Wine ("wine X.exe") the Windows
    program's, which Wine's process takes."""
    words = cmd.split()
    exe = words[0]
    if os.path.basename(exe) in ("wine", "wine64") and len(words) > 1:
        exe = words[1]
    return os.path.basename(exe)[:15]


def inner(cfg_path):
    with open(cfg_path) as f:
        cfg = json.load(f)
    gdir = cfg["dir"]
    debug_log = os.path.join(gdir, "debug.log")
    comms = {role: program_name(cfg[role + "_cmd"]) for role in ("first", "second")}
    with open(os.path.join(gdir, "xboard.out"), "w") as out:
        xb = subprocess.Popen(cfg["argv"], stdout=out, stderr=subprocess.STDOUT,
                              cwd=gdir)
    start = time.time()
    seen = {}          # pid -> role, for the engine processes
    vanished = {}      # role -> milliseconds after start when its process was gone
    shot_done = arranged = cfg.get("screenshot") is None
    watchdog_tail = []
    timed_out = False
    while xb.poll() is None:
        time.sleep(0.25)
        kids = proc_children(xb.pid)
        live = {}
        for pid, comm, state, st in sorted(kids, key=lambda k: (k[3], k[0])):
            if pid not in seen:
                # Roles are given in start order, matched on the program name
                # (or the script name, for an engine run by an interpreter).
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        names = {os.path.basename(a.decode(errors="replace"))[:15]
                                 for a in f.read().split(b"\0")[:2]}
                except OSError:
                    names = set()
                names.add(comm)
                taken = set(seen.values())
                for role in ("first", "second"):
                    if role not in taken and comms[role] in names:
                        seen[pid] = role
                        break
            if pid in seen:
                live[pid] = state
        for pid, role in seen.items():
            if (pid not in live or live[pid] == "Z") and role not in vanished:
                vanished[role] = (time.time() - start) * 1000
        if not arranged and time.time() - start >= cfg["screenshot_at"] - 1:
            arranged = True
            try:
                x11_arrange()
            except OSError as e:
                print(f"cannot arrange the windows: {e}", file=sys.stderr)
        if not shot_done and time.time() - start >= cfg["screenshot_at"]:
            shot_done = True
            raw = cfg["screenshot"] + ".raw.png"
            subprocess.run(["import", "-window", "root", raw],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # A palette keeps the file small.
            subprocess.run(["convert", raw, "-colors", "96", "PNG8:" + cfg["screenshot"]],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if os.path.exists(raw):
                os.remove(raw)
        if time.time() - start > cfg["watchdog"]:
            timed_out = True
            engines = [pid for pid in seen if pid in live]
            try:
                with open(debug_log, errors="replace") as f:
                    watchdog_tail = [x.strip() for x in f.readlines()[-4:]]
            except OSError:
                pass
            xb.terminate()
            try:
                xb.wait(3)
            except subprocess.TimeoutExpired:
                xb.kill()
            for pid in engines:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            break
    xb.wait()
    # An engine that was gone before XBoard told it to quit has crashed.  The
    # debug log stamps its lines with milliseconds since XBoard started, which
    # is a little after our own start, so a normal exit is never taken as one.
    quit_at = {}
    if os.path.exists(debug_log):
        with open(debug_log, errors="replace") as f:
            for line in f:
                m = re.match(r"(\d+) >(first|second)\s*: quit", line)
                if m and m.group(2) not in quit_at:
                    quit_at[m.group(2)] = int(m.group(1))
    crashed = [role for role, t in vanished.items()
               if role not in quit_at or t < quit_at[role]]
    with open(os.path.join(gdir, "inner.json"), "w") as f:
        json.dump({"rc": xb.returncode, "watchdog": timed_out,
                   "seconds": round(time.time() - start, 1),
                   "crashed": crashed, "log_tail": watchdog_tail}, f)
    return 0


# ----------------------------------------------------------------------------
# Outer mode: schedules games, one xvfb-run + XBoard each.
# ----------------------------------------------------------------------------

def engine_spec(text):
    """'name=command', a known engine key, or a path to an executable."""
    if "=" in text.split()[0]:
        name, cmd = text.split("=", 1)
        return name, cmd
    if text in KNOWN_ENGINES:
        return KNOWN_ENGINES[text]
    return os.path.basename(text.split()[0]), text


def absolute_cmd(cmd):
    parts = cmd.split()
    exe = parts[0]
    if "/" in exe:
        exe = os.path.abspath(exe)
    else:
        exe = shutil.which(exe) or exe
    return " ".join([exe] + parts[1:])


def read_openings_file(path):
    """The opening lines of a file of lines 'FEN ; score ; plies from the start'
    (comments after '#'): the plies of each, as the built-in lines are."""
    lines = []
    with open(path) as f:
        for text in f:
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            fields = [x.strip() for x in text.split(";")]
            if len(fields) < 3 or not fields[2]:
                raise ValueError(f"{path}: no plies from the start in: {text}")
            lines.append(fields[2])
    if not lines:
        raise ValueError(f"{path}: no opening lines")
    return lines


def write_openings(path, openings):
    with open(path, "w") as f:
        for i, line in enumerate(openings, 1):
            moves = line.split()
            text = " ".join(
                (f"{k // 2 + 1}. " if k % 2 == 0 else "") + m for k, m in enumerate(moves))
            f.write(f'[Event "opening {i}"]\n[Variant "knightmate"]\n'
                    f'[Result "*"]\n\n{text} *\n\n')


def play_game(game, args, slots):
    gdir = game["dir"]
    for sub in ("home", "first", "second"):
        os.makedirs(os.path.join(gdir, sub), exist_ok=True)
    first, second = game["white"], game["black"]
    argv = [
        XBOARD, "-variant", "knightmate",
        "-fcp", first["cmd"], "-fd", os.path.join(gdir, "first"), "-fn", first["name"],
        "-scp", second["cmd"], "-sd", os.path.join(gdir, "second"), "-sn", second["name"],
        "-mg", "1", "-tc", args.tc, "-inc", str(args.inc),
        "-debug", "-nameOfDebugFile", os.path.join(gdir, "debug.log"),
        "-saveGameFile", os.path.join(gdir, "game.pgn"),
        "-popupExitMessage", "false", "-xexit",
        "-firstComputerString", "", "-secondComputerString", "",
        "-autoCallFlag", "true", "-materialDraws", "false",
        "-ponderNextMove", "false", "-saveSettingsOnExit", "false",
        "-soundProgram", "true", "-defaultHashSize", "16",
    ]
    # Engine options go with the engine, whichever side it is on; XBoard sends
    # each as "option NAME=VALUE" once the engine has announced it.
    for role, engine in (("first", first), ("second", second)):
        if engine["options"]:
            argv += [f"-{role}Options", ",".join(engine["options"])]
    if game.get("opening"):
        argv += ["-loadGameFile", args.openings_file, "-loadGameIndex", str(game["opening"])]
    cfg = {"dir": gdir, "argv": argv, "watchdog": args.watchdog,
           "first_cmd": first["cmd"], "second_cmd": second["cmd"]}
    if game.get("screenshot"):
        # The engines' names and thinking beside the board (-titleInWindow,
        # which would show the names in the main window, crashes XBoard 4.9.1).
        argv += ["-showThinking", "true", "-engineOutputUp", "true",
                 "-engineOutputW", "500", "-engineOutputH", "490"]
        cfg["screenshot"] = game["screenshot"]
        cfg["screenshot_at"] = args.screenshot_at
    cfg_path = os.path.join(gdir, "game.json")
    with open(cfg_path, "w") as f:
        json.dump(cfg, f)
    env = dict(os.environ, HOME=os.path.join(gdir, "home"))
    env.pop("DISPLAY", None)
    slot = slots.get()
    try:
        for attempt in range(3):
            for name in ("game.pgn", "debug.log", "inner.json"):
                if os.path.exists(os.path.join(gdir, name)):
                    os.remove(os.path.join(gdir, name))
            # Each worker slot searches for a free display from its own base.
            base = 200 + 20 * slot + 7 * attempt
            cmd = ["xvfb-run", "-a", "-n", str(base), "-s", f"-screen 0 {SCREEN}",
                   "-f", os.path.join(gdir, "home", ".Xauthority"),
                   "-e", os.path.join(gdir, "xvfb.err"),
                   sys.executable, os.path.abspath(__file__), "--inner", cfg_path]
            p = subprocess.Popen(cmd, cwd=gdir, env=env, start_new_session=True,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                p.wait(args.watchdog + 60)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
            if os.path.exists(os.path.join(gdir, "inner.json")):
                break
            time.sleep(1 + attempt)
    finally:
        slots.put(slot)
    return game


# ----------------------------------------------------------------------------
# Reading the results.
# ----------------------------------------------------------------------------

RESULT_RE = re.compile(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$")


def read_game(game):
    """Fills game['result'], ['comment'], ['plies'] and the fault lists."""
    gdir = game["dir"]
    faults = {"white": [], "black": []}
    game.update(result="none", comment="no game saved", plies=0, unfinished=False)
    pgn_path = os.path.join(gdir, "game.pgn")
    pgn = open(pgn_path, errors="replace").read() if os.path.exists(pgn_path) else ""
    m = re.search(r'\[Result "([^"]*)"\]', pgn)
    if m:
        game["result"] = m.group(1)
        body = pgn[pgn.rfind("]") + 1:]
        tail = RESULT_RE.search(body.strip())
        game["comment"] = tail.group(1) if tail else ""
        moves = re.sub(r"\{[^}]*\}", " ", body)
        moves = re.sub(r"\d+\.(\.\.)?", " ", moves).split()
        game["plies"] = len([t for t in moves if t not in ("1-0", "0-1", "1/2-1/2", "*")])
    res, comment = game["result"], game["comment"]
    loser = {"1-0": "black", "0-1": "white"}.get(res)
    low = comment.lower()
    if loser and ("invalid move" in low or "illegal move" in low):
        faults[loser].append("illegal move: " + comment)
    if loser and "wins on time" in low:
        faults[loser].append("lost on time: " + comment)
    if loser and "false" in low and "claim" in low:
        faults[loser].append("false claim: " + comment)
    role_colour = {"first": "white", "second": "black"}

    def xboard_line(text, last):
        """Faults named in one of XBoard's own messages."""
        for role in ("first", "second"):
            if re.search(rf"(exited unexpectedly|error (writing to|reading from))"
                         rf".*\b{role}\b|\b{role} chess program.*exited", text, re.I):
                faults[role_colour[role]].append("crash: " + text)
            if re.search(rf"rejected by {role} chess program", text):
                faults[role_colour[role]].append("refused the GUI's move: " + text)
            if re.search(rf'Illegal move ".*" from {role} machine', text):
                faults[role_colour[role]].append("illegal move: " + text)
        # XBoard also logs "Impossible move" while it loads a game or fills its
        # engine-output window; only one right after an engine's move counts.
        if "Impossible move" in text and last:
            faults[role_colour[last]].append("illegal move: " + text)

    xboard_line(comment, None)
    # The debug log: moves refused by XBoard or by an engine, engines lost.
    dbg_path = os.path.join(gdir, "debug.log")
    last = None
    tail = []
    if os.path.exists(dbg_path):
        with open(dbg_path, errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                tail = (tail + [line.strip()])[-4:]
                m = re.match(r"\d+ ([<>])(first|second)\s*: ?(.*)", line)
                if m:
                    last = None
                    if m.group(1) == "<":
                        text = m.group(3).strip()
                        if text.startswith("move "):
                            last = m.group(2)
                        if re.match(r"(illegal move|illegal parse|not understood|no pv move"
                                    r"|error \(illegal)|error \(unk?n?own command\): "
                                    r"[a-h][1-8][a-h][1-8]", text, re.I):
                            faults[role_colour[m.group(2)]].append(
                                f"refused the GUI's move: {text}")
                    continue
                if line.startswith(("GameEnds", "GE(")):
                    continue
                xboard_line(line, last)
    # A setting XBoard did not pass on would make the games measure something
    # else than what was asked, so it counts as a fault of that engine.
    sent = {"first": set(), "second": set()}
    if os.path.exists(dbg_path):
        with open(dbg_path, errors="replace") as f:
            for line in f:
                m = re.match(r"\d+ >(first|second)\s*: option (.*\S)", line)
                if m:
                    sent[m.group(1)].add(m.group(2))
    for role, colour in role_colour.items():
        for opt in game[colour]["options"]:
            if opt not in sent[role]:
                faults[colour].append(f"option not set: XBoard sent no 'option {opt}'")
    info_path = os.path.join(gdir, "inner.json")
    info = json.load(open(info_path)) if os.path.exists(info_path) else {"watchdog": None}
    for role in info.get("crashed", []):
        colour = role_colour[role]
        if not any(x.startswith("crash") for x in faults[colour]):
            faults[colour].append("crash: engine process ended before the GUI's quit")
    if info.get("watchdog") or info.get("watchdog") is None or res not in ("1-0", "0-1", "1/2-1/2"):
        game["unfinished"] = True
        why = "watchdog fired" if info.get("watchdog") else "no result"
        game["comment"] = f"UNFINISHED ({why}) {comment}".strip()
    game["seconds"] = info.get("seconds")
    game["log_tail"] = info.get("log_tail") or tail
    game["faults"] = faults
    return game


def elo(p):
    return -400.0 * math.log10(1.0 / p - 1.0)


def elo_text(w, d, l):
    n = w + d + l
    if n == 0:
        return "no games"
    p = (w + 0.5 * d) / n
    var = (w * (1 - p) ** 2 + d * (0.5 - p) ** 2 + l * p ** 2) / n
    se = math.sqrt(var / n)
    lo, hi = p - 1.96 * se, p + 1.96 * se
    if p >= 1.0:
        return f"> {elo(0.025 ** (1.0 / n)):+.0f} (all {n} games won; 95% lower bound)"
    if p <= 0.0:
        return f"< {elo(1 - 0.025 ** (1.0 / n)):+.0f} (all {n} games lost; 95% upper bound)"
    e = elo(p) + 0.0
    # The error bar: 1.96 standard errors of the mean game score, carried to
    # Elo through the slope of the logistic curve at p; the interval beside
    # it maps p -/+ 1.96 standard errors through the curve itself.
    half = 1.96 * se * 400.0 / (math.log(10) * p * (1 - p))
    elo_lo = elo(lo) if lo > 0 else float("-inf")
    elo_hi = elo(hi) if hi < 1 else float("inf")
    return (f"{e:+.1f} +/- {half:.1f} (95%; interval {elo_lo:+.1f} .. {elo_hi:+.1f})")


def summarise(games, test_name, out):
    w = lambda s: print(s, file=out, flush=True)
    w("")
    w(f"{'game':>4}  {'white':<16} {'black':<16} {'result':<8} {'plies':>5} {'sec':>5}  how")
    by_opp = {}
    fault_lines = []
    totals = {"test": {}, "opp": {}}
    unfinished = 0
    for g in games:
        wn, bn = g["white"]["name"], g["black"]["name"]
        w(f"{g['number']:>4}  {wn:<16} {bn:<16} {g['result']:<8} {g['plies']:>5} "
          f"{g['seconds'] or 0:>5.0f}  {g['comment']}")
        test_colour = "white" if g["white"]["test"] else "black"
        opp = g["black" if test_colour == "white" else "white"]["name"]
        rec = by_opp.setdefault(opp, [0, 0, 0])
        res = g["result"]
        if g["unfinished"]:
            unfinished += 1
            fault_lines.append(f"game {g['number']}: unfinished ({g['dir']}); "
                               f"debug log ends: {' | '.join(g.get('log_tail', []))}")
        elif res == "1/2-1/2":
            rec[1] += 1
        elif (res == "1-0") == (test_colour == "white"):
            rec[0] += 1
        else:
            rec[2] += 1
        for colour in ("white", "black"):
            who = "test" if colour == test_colour else "opp"
            for kind in sorted({f.split(":")[0] for f in g["faults"][colour]}):
                totals[who][kind] = totals[who].get(kind, 0) + 1
            for f in dict.fromkeys(g["faults"][colour]):
                fault_lines.append(f"game {g['number']}: {g[colour]['name']} ({colour}) {f}"
                                   f"  [{g['dir']}]")
    w("")
    all_w = all_d = all_l = 0
    for opp, (a, b, c) in by_opp.items():
        n = a + b + c
        all_w, all_d, all_l = all_w + a, all_d + b, all_l + c
        score = a + 0.5 * b
        pct = 100.0 * score / n if n else 0.0
        w(f"{test_name} vs {opp}: {n} games, +{a} ={b} -{c}, score {score:g}/{n} "
          f"({pct:.1f}%), Elo difference {elo_text(a, b, c)}")
    kinds = ("illegal move", "refused the GUI's move", "lost on time", "false claim",
             "crash", "option not set")

    def count_line(t):
        return ", ".join(f"{k} {t.get(k, 0)}" for k in kinds)
    w(f"games with faults by {test_name}: {count_line(totals['test'])}")
    w(f"games with faults by opponents: {count_line(totals['opp'])}")
    w(f"unfinished games: {unfinished}")
    for line in fault_lines:
        w("  " + line)
    bad = sum(totals["test"].values()) + unfinished
    w(f"RESULT: {'OK' if bad == 0 else 'FAIL'}")
    return bad == 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        return inner(sys.argv[2])
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--engine", required=True,
                    help="engine under test: path, 'name=command' or a known key")
    ap.add_argument("--opponent", action="append", required=True,
                    help="fairymax, fairy-stockfish, or 'name=command' (repeatable)")
    ap.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                    help="engine option of the engine under test, as XBoard's "
                         "-firstOptions takes it, e.g. 'Skill Level=5' (repeatable)")
    ap.add_argument("--opponent-option", action="append", default=[], metavar="NAME=VALUE",
                    help="engine option of every opponent (repeatable)")
    ap.add_argument("--games", type=int, default=2, help="games against each opponent")
    ap.add_argument("--tc", default="0:10", help="base time, minutes[:seconds]")
    ap.add_argument("--inc", type=float, default=0.1, help="increment, seconds")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--openings", choices=("on", "off"), default="on",
                    help="start game pairs from the built-in four-ply lines")
    ap.add_argument("--openings-file", metavar="FILE",
                    help="with --openings on: the lines of FILE instead (each 'FEN ; score ; "
                         "plies from the start', as in shared/tools/openings.txt)")
    ap.add_argument("--opening-start", type=int, default=1, metavar="N",
                    help="the first game pair starts from opening N (1-based), the next "
                         "from N+1, and so on, so that matches can use disjoint openings")
    ap.add_argument("--watchdog", type=float, default=0,
                    help="seconds before a game is killed (default from the clock)")
    ap.add_argument("--out", required=True, help="scratch directory for the games")
    ap.add_argument("--screenshot", help="PNG of the first game's screen")
    ap.add_argument("--screenshot-at", type=float, default=8.0)
    args = ap.parse_args()

    for tool in (XBOARD, "xvfb-run"):
        if not shutil.which(tool):
            print(f"missing {tool} (Debian packages xboard, xvfb)", file=sys.stderr)
            return 2
    mins, _, secs = args.tc.partition(":")
    base = float(mins) * 60 + float(secs or 0)
    if not args.watchdog:
        args.watchdog = 2 * base + 600 * args.inc + 60
    test_name, test_cmd = engine_spec(args.engine)
    for opt in args.option + args.opponent_option:
        if "=" not in opt or "," in opt:
            print(f"an option is NAME=VALUE without a comma: {opt}", file=sys.stderr)
            return 2
    test = {"name": test_name, "cmd": absolute_cmd(test_cmd), "test": True,
            "options": args.option}
    opps = []
    for o in args.opponent:
        name, cmd = engine_spec(o)
        opps.append({"name": name, "cmd": absolute_cmd(cmd), "test": False,
                     "options": args.opponent_option})
    for e in [test] + opps:
        exe = e["cmd"].split()[0]
        if not os.access(exe, os.X_OK):
            print(f"not an executable: {exe}", file=sys.stderr)
            return 2
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    openings = read_openings_file(args.openings_file) if args.openings_file else OPENINGS
    if not 1 <= args.opening_start <= len(openings):
        print(f"--opening-start must be 1 .. {len(openings)}", file=sys.stderr)
        return 2
    args.openings_file = os.path.join(out, "openings.pgn")
    write_openings(args.openings_file, openings)
    games = []
    for opp in opps:
        for i in range(args.games):
            n = len(games) + 1
            # Colours alternate over all games; with an even number of games
            # against each opponent, each pair starts from one opening, the
            # engine under test White in the first and Black in the second.
            white, black = (test, opp) if len(games) % 2 == 0 else (opp, test)
            index = (args.opening_start - 1 + i // 2) % len(openings) + 1
            g = {"number": n, "dir": os.path.join(out, f"game-{n:03d}"),
                 "white": white, "black": black,
                 "opening": index if args.openings == "on" else 0}
            if os.path.exists(g["dir"]):
                shutil.rmtree(g["dir"])
            games.append(g)
    if args.screenshot and games:
        games[0]["screenshot"] = os.path.abspath(args.screenshot)
    print(f"{len(games)} games, {args.tc} + {args.inc} s, {args.jobs} at a time, "
          f"watchdog {args.watchdog:.0f} s, in {out}", flush=True)
    if args.openings == "on":
        pairs = (args.games + 1) // 2
        last = (args.opening_start - 1 + pairs - 1) % len(openings) + 1
        print(f"openings {args.opening_start} .. {last} of {len(openings)}"
              + (" (some more than once)" if pairs > len(openings) else ""), flush=True)
    slots = queue.Queue()
    for s in range(args.jobs):
        slots.put(s)
    done = 0
    lock = threading.Lock()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(play_game, g, args, slots) for g in games]
        for fut in concurrent.futures.as_completed(futures):
            g = read_game(fut.result())
            with lock:
                done += 1
                print(f"[{done}/{len(games)}] game {g['number']}: {g['white']['name']} - "
                      f"{g['black']['name']} {g['result']} {g['comment']}", flush=True)
    ok = summarise(games, test_name, sys.stdout)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
