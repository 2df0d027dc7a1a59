#!/usr/bin/env bash
# The Windows build under Wine: its in-process tests (the perft table among
# them), the Linux build's end-to-end protocol and search tests with tarn.exe
# as the engine (the same scripted sessions and expected bytes), and the bench
# signatures of tarn-tool.exe (both styles) against the README's.
# usage: scripts/windows-test.sh [LINUX_BUILD] [WINDOWS_BUILD]   (make windows-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
winbuild=${2:-build-windows}
jobs=${JOBS:-$(nproc)}
for f in "$build/protocol_tests" "$winbuild/tarn.exe" "$winbuild/tarn-tool.exe"; do
    [ -e "$f" ] || { echo "windows-test: no $f (make windows-test builds it)" >&2; exit 2; }
done
command -v wine >/dev/null || { echo "windows-test: no wine (apt-get install wine wine64)" >&2; exit 2; }

# Quiet, in a prefix of its own inside the build folder, without offering to
# install Wine's .NET and HTML add-ons. The prefix is made (some seconds)
# before the tests start several Wine processes at once.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$PWD/$winbuild/wine}
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
# One Wine server for the whole run: left to itself it exits when its last
# process does, and a test starting just then could meet the server going
# away ("recvmsg: Connection reset by peer") under a busy machine.
# Its services are started here, with no test's output to hold open.
# (A server still running from the prefix's making is waited for first: a
# second one cannot start beside it.)
if command -v wineserver >/dev/null; then
    wineserver -w || true
    if wineserver -p </dev/null >/dev/null 2>&1; then
        trap 'wineserver -k 2>/dev/null || true' EXIT
        wineboot </dev/null >/dev/null 2>&1 || true
    fi
fi

echo "== Windows build: its own tests under Wine"
ctest --test-dir "$winbuild" --output-on-failure -j "$jobs"

echo "== tarn.exe under Wine: the end-to-end tests of $build"
TARN_ENGINE="wine $PWD/$winbuild/tarn.exe" ctest --test-dir "$build" -L engine \
    --output-on-failure -j "$jobs"

echo "== tarn-tool.exe bench signature"
want=$(sed -n 's/^ *Bench: \([0-9][0-9]*\).*/\1/p' README.md | head -n 1)
got=$(wine "$winbuild/tarn-tool.exe" bench | sed -n 's/^bench: \([0-9]*\) nodes.*/\1/p')
echo "tarn-tool.exe bench: $got nodes (README: $want)"
if [ -z "$want" ] || [ "$got" != "$want" ]; then
    echo "the Windows bench signature is $got, the README states $want" >&2
    exit 1
fi
want=$(sed -n 's/^ *Strong bench: \([0-9][0-9]*\).*/\1/p' README.md | head -n 1)
got=$(wine "$winbuild/tarn-tool.exe" bench --style strong | sed -n 's/^bench: \([0-9]*\) nodes.*/\1/p')
echo "tarn-tool.exe bench --style strong: $got nodes (README: $want)"
if [ -z "$want" ] || [ "$got" != "$want" ]; then
    echo "the Windows strong bench signature is $got, the README states $want" >&2
    exit 1
fi
