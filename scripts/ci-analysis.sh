#!/bin/sh
# Analysis mode under a real XBoard (in Xvfb): tarn analyses a mate in 5
# (-mode Analysis), then follows the first three moves of the mate as XBoard
# plays them (-mode AnalyzeFile).  Fails unless the thinking lines rise in
# depth, '.' gets stat01 answers, the mate scores 100000 + N counting down
# from the side to move's view, and the engine neither errs nor crashes.
# Usage: scripts/ci-analysis.sh BUILD_DIR
set -u
build=${1:?usage: scripts/ci-analysis.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$build/tarn" ]; then
    echo "ci-analysis: no engine at $build/tarn" >&2
    exit 2
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/tarn-ci-analysis.XXXXXX")
python3 "$here/xboard-analysis.py" --engine "tarn=$build/tarn" --mate 5 \
    --fen "1rb2bnr/p1pq2p1/1n6/6Bp/2BPk3/2P5/QPN2PPP/R3K1NR w KQ - 4 14" \
    --moves "c4d3 e4d6 a2d5" --out "$out"
rc=$?
if [ "$rc" -eq 0 ]; then
    rm -rf "$out"
else
    echo "ci-analysis: FAILED (status $rc); XBoard debug logs kept in $out"
fi
exit "$rc"
