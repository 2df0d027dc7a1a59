#!/usr/bin/env python3
"""Threads benchmark of the strong style: the bench positions searched to a
fixed depth (the table cleared before each, as `tarn-tool bench` does) at
1, 2, 4 and 8 threads and at the machine's core count. Prints per count the
median speed-up of the time to depth against 1 thread (over the positions),
the total time and the nodes per second of all threads together.

  bench_threads.py [--depth D] [--threads 1,2,4,8] TOOL
      TOOL: the tarn-tool binary (e.g. build/tarn-tool)

The machine is shared: its load average is printed with the figures."""
import argparse
import os
import re
import statistics
import subprocess
import sys

LINE = re.compile(r"^\s*(\d+) (\S+)\s+(\d+) nodes\s+([0-9.]+) ms")


def run(tool, threads, depth):
    """[(nodes, ms)] of each bench position at threads."""
    out = subprocess.run([tool, "bench", "--style", "strong", "--threads", str(threads),
                          str(depth)], check=True, capture_output=True, text=True).stdout
    rows = [LINE.match(line) for line in out.splitlines()]
    return [(int(m.group(3)), float(m.group(4))) for m in rows if m]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("tool")
    ap.add_argument("--depth", type=int, default=16)
    ap.add_argument("--threads", default="1,2,4,8")
    args = ap.parse_args()
    counts = [int(t) for t in args.threads.split(",")]
    cores = os.cpu_count() or 1
    if cores not in counts:
        counts.append(cores)
    if counts[0] != 1:
        counts.insert(0, 1)
    print(f"bench-threads: strong style, depth {args.depth}, {cores} cores, "
          f"load average {os.getloadavg()[0]:.1f} at the start")
    base = None
    print(f"{'threads':>7} {'seconds':>8} {'nodes':>11} {'nps':>10} {'nps x':>6} "
          f"{'median speed-up':>15}")
    for t in counts:
        rows = run(args.tool, t, args.depth)
        seconds = sum(ms for _, ms in rows) / 1000
        nodes = sum(n for n, _ in rows)
        nps = nodes / seconds if seconds else 0
        if base is None:
            base = (rows, nps)
        speedup = statistics.median(b[1] / r[1] for b, r in zip(base[0], rows) if r[1] > 0)
        print(f"{t:7d} {seconds:8.2f} {nodes:11d} {nps:10.0f} {nps / base[1]:6.2f} "
              f"{speedup:15.2f}", flush=True)
    print(f"load average {os.getloadavg()[0]:.1f} at the end")
    return 0


if __name__ == "__main__":
    sys.exit(main())
