#!/bin/sh
# Search speed: tarn-tool bench (node signature, nps), then tarn, Fairy-Max and
# Fairy-Stockfish on the same positions for the same time, and the ratios.
set -e
BUILD=${1:-build}
exec python3 "$(dirname "$0")/bench_search.py" "$BUILD"
