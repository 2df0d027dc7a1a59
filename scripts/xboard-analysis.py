#!/usr/bin/env python3
"""Run an engine's analysis mode under XBoard (in a virtual X server) and check it.

Two XBoard runs, each under xvfb-run with HOME set to a scratch folder and the
engine in a working directory of its own, both read back from XBoard's debug
log (-debug):

1. "-mode Analysis" on --fen for --seconds.  The engine's thinking lines
   (depth, score, time, nodes, moves) received between "analyze" and "exit"
   are listed.  The check wants at least three of them with rising depths, an
   answer ("stat01: ...") to XBoard's periodic ".", and, with --mate N, the
   last line scoring 100000 + N: a mate in N for the side to move, which
   XBoard's Engine Output window shows as #N.
2. With --moves: "-mode AnalyzeFile" on a game of those moves from --fen.
   XBoard sends them one by one (usermove) and the analysis must go on with
   each new position: thinking lines after every move and, with --mate N, the
   mate counting down from the side to move's view (-(100000 + N - 1) after
   the first move, 100000 + N - 1 after the second, and so on).

Either run fails on an engine error line ("Error (...)", "Illegal move"), on
an engine process gone before XBoard's "quit", or when XBoard never starts
the analysis.  --screenshot takes the board and the Engine Output window at
the end of run 1; --settings-shot then opens Engine > Engine #1 Settings
(keys sent by xdotool) and takes the dialog beside the board.  Exit status: 0
when every check passes, 1 otherwise, 2 on a usage or set-up error.

Example (a mate in 5 for White; the royal piece moves like a knight):
  scripts/xboard-analysis.py --engine build/tarn --mate 5 --moves "c4d3 e4d6 a2d5" \\
      --fen "1rb2bnr/p1pq2p1/1n6/6Bp/2BPk3/2P5/QPN2PPP/R3K1NR w KQ - 4 14" --out /tmp/an
"""

import argparse
import importlib.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("xboard_games",
                                               os.path.join(HERE, "xboard-games.py"))
games = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(games)

SCREEN = "1060x520x24"
MATE = 100000          # a thinking line's score for a mate in N is MATE + N


# ----------------------------------------------------------------------------
# Inner mode: runs inside xvfb-run, starts XBoard, acts on its windows.
# ----------------------------------------------------------------------------

def xdo(*words):
    """Runs xdotool; its output lines."""
    p = subprocess.run(["xdotool"] + [str(w) for w in words], capture_output=True,
                       text=True)
    return p.stdout.split()


def window(name):
    """The visible top-level window of that title (a regular expression)."""
    found = xdo("search", "--onlyvisible", "--name", name)
    return found[0] if found else None


def geometry(win):
    """(x, y, width, height) of a window."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", win],
                         capture_output=True, text=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def snap(path, crop=None):
    """Screenshot of the root window, with a palette to keep the file small."""
    raw = path + ".raw.png"
    cmd = ["import", "-window", "root"] + (["-crop", crop] if crop else []) + [raw]
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["convert", raw, "+repage", "-colors", "128", "PNG8:" + path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.exists(raw):
        os.remove(raw)
    return os.path.exists(path)


def main_window():
    """XBoard's board window: the widest visible one that is not a dialog."""
    best = None
    for win in xdo("search", "--onlyvisible", "--class", "xboard"):
        name = subprocess.run(["xdotool", "getwindowname", win], capture_output=True,
                              text=True).stdout.strip()
        if name in ("Engine output", "Engine Output", "Engine Settings"):
            continue
        g = geometry(win)
        if g[2] > 100 and (best is None or g[2] > best[1][2]):
            best = (win, g)
    return best


def dismiss_hint(fen):
    """A fresh XBoard shows a hint over the middle of the board ("Right-clicking
    menu item or dialog text pops up help on it") until a piece is picked up:
    this clicks the side to move's piece nearest its own edge of the board
    twice (picked up, put back; no move).  Squares are 50 pixels from (3, 89),
    as XBoard draws the board, not flipped, on this screen."""
    rows, white = fen.split()[0].split("/"), fen.split()[1] == "w"
    order = range(7, -1, -1) if white else range(8)     # row 0 is the 8th rank
    for rank in order:
        file = 0
        for c in rows[rank]:
            if c.isdigit():
                file += int(c)
                continue
            if c.isupper() == white:
                x, y = 3 + 50 * file + 25, 89 + 50 * rank + 25
                # A click as quick as xdotool's own "click" goes unseen: the
                # button is held for a moment, as a hand would.
                for _ in range(2):
                    xdo("mousemove", x, y, "mousedown", 1)
                    time.sleep(0.25)
                    xdo("mouseup", 1)
                    time.sleep(0.25)
                xdo("mousemove", 2000, 2000)
                return
            file += 1


def place_output():
    """Moves Engine Output to the right of the board: ((board, geometry),
    output), or None when either window is missing."""
    board = main_window()
    output = window("^Engine [oO]utput$")
    if not board or not output:
        return None
    xdo("windowmove", output, board[1][2] + 4, 0)
    return board, output


def take_screenshots(cfg, notes):
    """Board with Engine Output beside it; then the engine settings dialog.
    Without a window manager every window opens at (0, 0)."""
    placed = place_output()
    if not placed:
        notes.append("screenshot: XBoard's board or Engine Output window not found")
        return
    board, output = placed
    bw, bh = board[1][2], board[1][3]
    xdo("mousemove", 2000, 2000)
    time.sleep(0.7)
    if cfg.get("screenshot") and not snap(cfg["screenshot"]):
        notes.append("screenshot: import failed")
    if not cfg.get("settings_shot"):
        return
    # Engine > Engine #1 Settings: F10 opens the first menu of the menu bar,
    # five steps right is Engine, four down its "Engine #1 Settings..." item.
    xdo("windowfocus", "--sync", board[0])
    xdo("key", "--delay", "120", "F10", *["Right"] * 5, *["Down"] * 4, "Return")
    for _ in range(20):
        time.sleep(0.25)
        dialog = window("^Engine Settings$")
        if dialog:
            break
    else:
        notes.append("settings: the Engine Settings dialog did not open")
        return
    xdo("windowmove", output, 3000, 0)         # out of the picture
    xdo("windowmove", dialog, bw + 4, 0)
    xdo("mousemove", 2000, 2000)
    time.sleep(0.7)
    dw, dh = geometry(dialog)[2:]
    if not snap(cfg["settings_shot"], f"{bw + 8 + dw}x{max(bh, dh)}+0+0"):
        notes.append("settings: import failed")
    xdo("windowfocus", "--sync", dialog)
    xdo("key", "Escape")


def inner(cfg_path):
    with open(cfg_path) as f:
        cfg = json.load(f)
    rdir = cfg["dir"]
    debug_log = os.path.join(rdir, "debug.log")
    engine_comm = os.path.basename(cfg["engine_cmd"].split()[0])[:15]
    with open(os.path.join(rdir, "xboard.out"), "w") as out:
        xb = subprocess.Popen(cfg["argv"], stdout=out, stderr=subprocess.STDOUT, cwd=rdir)
    start = time.time()
    engine_pid, gone_at, notes = None, None, []
    shots = cfg.get("screenshot") or cfg.get("settings_shot")
    finished = hint_gone = False

    def analysis_over():
        """AnalyzeFile: XBoard has sent every move, then "exit"."""
        try:
            with open(debug_log, errors="replace") as f:
                text = f.read()
        except OSError:
            return False
        moves = len(re.findall(r">first\s*: usermove", text))
        return moves >= cfg["moves"] and re.search(r">first\s*: exit\s*$",
                                                   text[text.rfind("usermove"):], re.M)

    while xb.poll() is None:
        time.sleep(0.2)
        now = time.time() - start
        for pid, comm, state, _ in games.proc_children(xb.pid):
            if engine_pid is None and comm == engine_comm:
                engine_pid = pid
            if pid == engine_pid and state == "Z" and gone_at is None:
                gone_at = now * 1000
        if engine_pid and gone_at is None and not os.path.exists(f"/proc/{engine_pid}"):
            gone_at = now * 1000
        if shots and not hint_gone and now >= 2.5:
            hint_gone = True
            # Engine Output opens over the board, where the clicks must go.
            place_output()
            dismiss_hint(cfg["fen"])
        if shots and now >= cfg["seconds"] - 0.5:
            shots = None
            take_screenshots(cfg, notes)
        over = (now >= cfg["seconds"] if cfg["moves"] == 0
                else analysis_over() and now >= 1)
        if over or now > cfg["watchdog"]:
            finished = over
            break
    # XBoard ends on SIGTERM as on File > Exit: it tells the engine "exit"
    # (when analysing) and "quit".
    if xb.poll() is None:
        xb.terminate()
        try:
            xb.wait(10)
        except subprocess.TimeoutExpired:
            xb.kill()
            notes.append("XBoard did not end within 10 s of SIGTERM")
    xb.wait()
    if engine_pid and gone_at is None:
        time.sleep(0.5)
        if os.path.exists(f"/proc/{engine_pid}"):
            notes.append("the engine was still running after XBoard ended")
            try:
                os.kill(engine_pid, signal.SIGKILL)
            except OSError:
                pass
    with open(os.path.join(rdir, "inner.json"), "w") as f:
        json.dump({"finished": finished, "seconds": round(time.time() - start, 1),
                   "engine_started": engine_pid is not None, "engine_gone_ms": gone_at,
                   "notes": notes}, f)
    return 0


# ----------------------------------------------------------------------------
# Outer mode: sets up and runs XBoard, reads its debug log.
# ----------------------------------------------------------------------------

def xboard_fen(fen):
    """XBoard writes the Knightmate commoner as M; the engine's N is the same piece."""
    fields = fen.split()
    fields[0] = fields[0].replace("N", "M").replace("n", "m")
    return " ".join(fields)


def run_xboard(args, engine_cmd, rdir, mode, extra, seconds, moves=0, shots=None):
    """One XBoard process under xvfb-run; the inner mode's report."""
    if os.path.exists(rdir):
        shutil.rmtree(rdir)
    for sub in ("home", "engine"):
        os.makedirs(os.path.join(rdir, sub))
    argv = [games.XBOARD, "-variant", "knightmate",
            "-fcp", engine_cmd, "-fd", os.path.join(rdir, "engine"), "-mode", mode,
            "-debug", "-nameOfDebugFile", os.path.join(rdir, "debug.log"),
            "-popupExitMessage", "false", "-saveSettingsOnExit", "false",
            "-soundProgram", "true", "-defaultHashSize", "16",
            "-showThinking", "true", "-engineOutputUp", "true",
            "-engineOutputW", "630", "-engineOutputH", "490"] + extra
    cfg = {"dir": rdir, "argv": argv, "engine_cmd": engine_cmd, "fen": args.fen,
           "seconds": seconds,
           "moves": moves, "watchdog": seconds + 30}
    cfg.update(shots or {})
    cfg_path = os.path.join(rdir, "run.json")
    with open(cfg_path, "w") as f:
        json.dump(cfg, f)
    env = dict(os.environ, HOME=os.path.join(rdir, "home"))
    env.pop("DISPLAY", None)
    cmd = ["xvfb-run", "-a", "-n", "420", "-s", f"-screen 0 {SCREEN}",
           "-f", os.path.join(rdir, "home", ".Xauthority"),
           "-e", os.path.join(rdir, "xvfb.err"),
           sys.executable, os.path.abspath(__file__), "--inner", cfg_path]
    p = subprocess.Popen(cmd, cwd=rdir, env=env, start_new_session=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        p.wait(cfg["watchdog"] + 30)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    info_path = os.path.join(rdir, "inner.json")
    if not os.path.exists(info_path):
        return {"finished": False, "notes": [f"xvfb-run ended without a report ({rdir})"]}
    with open(info_path) as f:
        return json.load(f)


THINKING_RE = re.compile(r"(\d+)[.&]?\s+(-?\d+)\s+(-?\d+)\s+(\d+)(?:\s+(.*?))?\s*$")


def read_log(path):
    """The engine's side of the session: positions in the order they were
    analysed, each {"move", "lines", "stat01"}, plus errors and the time of
    XBoard's "quit"."""
    positions = [{"move": None, "lines": [], "stat01": 0, "dots": 0}]
    errors, quit_ms, analysing, started = [], None, False, False
    if not os.path.exists(path):
        return positions, ["no debug log"], None, False
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r"(\d+) ([<>])first\s*: ?(.*?)\s*$", line)
            if not m:
                continue
            ms, sent, text = int(m.group(1)), m.group(2) == ">", m.group(3)
            if sent:
                # XBoard logs "usermove" and the move as two stamped pieces.
                text = re.sub(r"^usermove \d+ >first\s*: ", "usermove ", text)
                word = text.split()[0] if text else ""
                if word == "analyze":
                    analysing = started = True
                elif word == "exit":
                    analysing = False
                elif word == "quit" and quit_ms is None:
                    quit_ms = ms
                elif word in ("usermove", "undo", "remove", "setboard", "new"):
                    positions.append({"move": text, "lines": [], "stat01": 0, "dots": 0})
                elif word == "." and analysing:
                    positions[-1]["dots"] += 1
                continue
            if re.match(r"(Error \(|Illegal move|tellusererror)", text):
                errors.append(text)
            if not analysing:
                continue
            if text.startswith("stat01:"):
                positions[-1]["stat01"] += 1
                continue
            t = THINKING_RE.match(text)
            if t:
                positions[-1]["lines"].append(
                    {"depth": int(t.group(1)), "score": int(t.group(2)),
                     "time": int(t.group(3)), "nodes": int(t.group(4)),
                     "pv": t.group(5) or ""})
    return positions, errors, quit_ms, started


def score_text(score):
    """As XBoard's Engine Output shows it: #N for mates, pawns otherwise."""
    if abs(score) > MATE - 1000:
        return f"#{score - MATE}" if score > 0 else f"#-{-score - MATE}"
    return f"{score / 100:+.2f}"


def line_text(t):
    return (f"depth {t['depth']:>2}  score {t['score']:>7} ({score_text(t['score'])})  "
            f"time {t['time']:>4}  nodes {t['nodes']:>9}  {t['pv']}")


def common_faults(name, info, errors, quit_ms, started):
    faults = list(info.get("notes", []))
    if not info.get("finished"):
        faults.append(f"{name}: the run did not finish in time")
    if not info.get("engine_started"):
        faults.append(f"{name}: the engine process was never seen")
    gone = info.get("engine_gone_ms")
    if gone is not None and (quit_ms is None or gone < quit_ms):
        faults.append(f"{name}: the engine ended before XBoard's quit (crash)")
    if not started:
        faults.append(f"{name}: XBoard never sent analyze")
    faults += [f"{name}: engine error line: {e}" for e in errors]
    return faults


def check_analysis(args, info, log, out):
    """Run 1: one position, analysed for --seconds."""
    positions, errors, quit_ms, started = log
    faults = common_faults("analysis", info, errors, quit_ms, started)
    lines = [t for p in positions for t in p["lines"]]
    out(f"analysis of {args.fen} ({args.seconds:g} s): {len(lines)} thinking lines")
    for t in lines:
        out("  " + line_text(t))
    depths = [t["depth"] for t in lines]
    if len(set(depths)) < 3 or depths != sorted(depths):
        faults.append(f"analysis: want at least three thinking lines of rising depth, "
                      f"got depths {depths}")
    dots = sum(p["dots"] for p in positions)
    answers = sum(p["stat01"] for p in positions)
    out(f"  '.' sent {dots}, stat01 answers {answers}")
    if dots and not answers:
        faults.append("analysis: no stat01 answer to XBoard's '.'")
    if args.mate is not None:
        want = MATE + args.mate
        if not lines or lines[-1]["score"] != want:
            got = lines[-1]["score"] if lines else None
            faults.append(f"analysis: want the last line to score {want} "
                          f"({score_text(want)}), got {got}")
    return faults


def check_moves(args, info, log, out):
    """Run 2: the analysis follows each move XBoard plays."""
    positions, errors, quit_ms, started = log
    faults = common_faults("moves", info, errors, quit_ms, started)
    moves = args.moves.split()
    played = [p for p in positions if p["move"] and p["move"].startswith("usermove")]
    out(f"analysis along {args.moves} ({args.move_seconds:g} s a move):")
    for k, move in enumerate(moves, 1):
        if k > len(played) or played[k - 1]["move"] != f"usermove {move}":
            faults.append(f"moves: XBoard did not send usermove {move} as move {k}")
            break
        lines = played[k - 1]["lines"]
        last = line_text(lines[-1]) if lines else "no thinking line"
        out(f"  after {move}: {len(lines)} lines; last: {last}")
        if not lines:
            faults.append(f"moves: no thinking line after usermove {move}")
            continue
        if args.mate is not None:
            # The side to move alternates; the mate comes a move nearer each
            # time the mating side has moved.
            left = args.mate - (k + 1) // 2
            want = MATE + left if k % 2 == 0 else -(MATE + left)
            if want not in [t["score"] for t in lines]:
                faults.append(f"moves: after {move} want a line scoring {want} "
                              f"({score_text(want)}), got "
                              f"{sorted({t['score'] for t in lines})}")
    return faults


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        return inner(sys.argv[2])
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--engine", required=True, help="engine: path or 'name=command'")
    ap.add_argument("--fen", required=True, help="position (commoner N/n or M/m)")
    ap.add_argument("--seconds", type=float, default=6, help="length of run 1")
    ap.add_argument("--mate", type=int, help="the side to move mates in this many moves")
    ap.add_argument("--moves", default="", help="moves (coordinates) for run 2")
    ap.add_argument("--move-seconds", type=float, default=2,
                    help="analysis time of each position in run 2")
    ap.add_argument("--out", required=True, help="scratch directory")
    ap.add_argument("--screenshot", help="PNG of the board and Engine Output (needs "
                    "xdotool, imagemagick)")
    ap.add_argument("--settings-shot", help="PNG of Engine #1 Settings beside the board")
    args = ap.parse_args()

    needs = {games.XBOARD: "xboard", "xvfb-run": "xvfb"}
    if args.screenshot or args.settings_shot:
        needs.update({"xdotool": "xdotool", "import": "imagemagick",
                      "convert": "imagemagick"})
    missing = sorted({pkg for tool, pkg in needs.items() if not shutil.which(tool)})
    if missing:
        print(f"missing programs; install them with: apt-get install {' '.join(missing)}",
              file=sys.stderr)
        return 2
    fields = args.fen.split()
    if len(fields) < 2 or len(fields[0].split("/")) != 8 or fields[1] not in ("w", "b"):
        print(f"not a FEN (eight ranks, then w or b): {args.fen}", file=sys.stderr)
        return 2
    name, cmd = games.engine_spec(args.engine)
    cmd = games.absolute_cmd(cmd)
    if not os.access(cmd.split()[0], os.X_OK):
        print(f"not an executable: {cmd.split()[0]}", file=sys.stderr)
        return 2
    out_dir = os.path.abspath(args.out)
    os.makedirs(out_dir, exist_ok=True)
    fen = xboard_fen(args.fen)
    say = lambda s: print(s, flush=True)
    begun = time.time()

    pos_file = os.path.join(out_dir, "position.fen")
    with open(pos_file, "w") as f:
        f.write(fen + "\n")
    shots = {k: os.path.abspath(v) for k, v in
             (("screenshot", args.screenshot), ("settings_shot", args.settings_shot)) if v}
    rdir = os.path.join(out_dir, "analysis")
    info = run_xboard(args, cmd, rdir, "Analysis", ["-lpf", pos_file], args.seconds,
                      shots=shots)
    faults = check_analysis(args, info, read_log(os.path.join(rdir, "debug.log")), say)
    for key, path in shots.items():
        if not os.path.exists(path):
            faults.append(f"{key}: no file written")

    if args.moves:
        game_file = os.path.join(out_dir, "moves.pgn")
        with open(game_file, "w") as f:
            f.write(f'[Event "analysis"]\n[Variant "knightmate"]\n[SetUp "1"]\n'
                    f'[FEN "{fen}"]\n[Result "*"]\n\n{args.moves} *\n')
        rdir = os.path.join(out_dir, "moves")
        n = len(args.moves.split())
        info = run_xboard(args, cmd, rdir, "AnalyzeFile",
                          ["-lgf", game_file, "-timeDelay", str(args.move_seconds)],
                          args.move_seconds * n + 5, moves=n)
        faults += check_moves(args, info, read_log(os.path.join(rdir, "debug.log")), say)

    for fault in faults:
        say("  FAULT " + fault)
    say(f"{name} under XBoard, analysis: {len(faults)} faults, "
        f"{time.time() - begun:.0f} s, logs in {out_dir}")
    say(f"RESULT: {'OK' if not faults else 'FAIL'}")
    return 0 if not faults else 1


if __name__ == "__main__":
    sys.exit(main())
