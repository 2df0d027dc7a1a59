#!/bin/sh
# Two short Knightmate games under a real XBoard (in Xvfb): tarn against
# Fairy-Max and against Fairy-Stockfish, one with each colour, side by side.
# Fails on any illegal move, loss on time, false claim or crash by tarn, and on
# any unfinished game.  Usage: scripts/ci-games.sh BUILD_DIR
set -u
build=${1:?usage: scripts/ci-games.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$build/tarn" ]; then
    echo "ci-games: no engine at $build/tarn" >&2
    exit 2
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/tarn-ci-games.XXXXXX")
python3 "$here/xboard-games.py" --engine "tarn=$build/tarn" \
    --opponent fairymax --opponent fairy-stockfish --games 1 \
    --tc 0:10 --inc 0.1 --jobs 2 --out "$out"
rc=$?
if [ "$rc" -eq 0 ]; then
    rm -rf "$out"
else
    echo "ci-games: FAILED (status $rc); games, PGN and XBoard debug logs kept in $out"
fi
exit "$rc"
