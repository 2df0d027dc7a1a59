#!/bin/sh
# Time benchmark: at least 200 UCI searches under every kind of time limit;
# prints the largest overrun of the allotted time per kind and the number of
# searches that overstepped the clock (must be 0); STYLE=strong for the strong
# style, THREADS=N for N searcher threads. Run twice: with the default Move Overhead, then with a large one
# (OVERHEAD, 1000 ms), which also counts the searches that spent more than
# the clock less the overhead.
set -e
BUILD=${1:-build}
style=
if [ -n "${STYLE:-}" ]; then
    style="--style $STYLE"
fi
if [ -n "${THREADS:-}" ]; then
    style="$style --threads $THREADS"
fi
python3 "$(dirname "$0")/bench_time.py" $style "$BUILD/tarn"
echo
exec python3 "$(dirname "$0")/bench_time.py" $style --overhead "${OVERHEAD:-1000}" "$BUILD/tarn"
