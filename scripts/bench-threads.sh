#!/bin/sh
# Threads benchmark of the strong style: time to a fixed depth of the bench
# positions and nodes per second at 1, 2, 4, 8 threads and at the core count.
# DEPTH=N to change the depth.
set -e
BUILD=${1:-build}
exec python3 "$(dirname "$0")/bench_threads.py" --depth "${DEPTH:-16}" "$BUILD/tarn-tool"
