#!/bin/sh
# Time benchmark: at least 200 UCI searches under every kind of time limit;
# prints the largest overrun of the allotted time per kind and the number of
# searches that overstepped the clock (must be 0); STYLE=strong for the strong
# style, THREADS=N for N searcher threads.
set -e
BUILD=${1:-build}
set --
[ -n "${STYLE:-}" ] && set -- "$@" --style "$STYLE"
[ -n "${THREADS:-}" ] && set -- "$@" --threads "$THREADS"
exec python3 "$(dirname "$0")/bench_time.py" "$@" "$BUILD/tarn"
