#!/bin/sh
# Two short Knightmate games under a real XBoard (in Xvfb): tarn against
# Fairy-Max and against Fairy-Stockfish, one with each colour, side by side;
# given a Windows build too, then a third: its tarn.exe under Wine against
# Fairy-Max. Fails on any illegal move, loss on time, false claim or crash by
# tarn, and on any unfinished game.
# Usage: scripts/ci-games.sh BUILD_DIR [WINDOWS_BUILD_DIR]
set -u
build=${1:?usage: scripts/ci-games.sh BUILD_DIR [WINDOWS_BUILD_DIR]}
winbuild=${2:-}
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
if [ -n "$winbuild" ]; then
    # Wine quiet, in the prefix the Windows tests made (scripts/windows-test.sh).
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    WINEPREFIX=${WINEPREFIX:-$(cd "$winbuild" && pwd)/wine} \
        python3 "$here/xboard-games.py" \
        --engine "tarn.exe=wine $(cd "$winbuild" && pwd)/tarn.exe" \
        --opponent fairymax --games 1 --tc 0:10 --inc 0.1 --jobs 1 --out "$out/windows"
    wrc=$?
    [ "$rc" -ne 0 ] || rc=$wrc
fi
if [ "$rc" -eq 0 ]; then
    rm -rf "$out"
else
    echo "ci-games: FAILED (status $rc); games, PGN and XBoard debug logs kept in $out"
fi
exit "$rc"
