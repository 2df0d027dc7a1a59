#!/usr/bin/env bash
# make web-test: the WebAssembly engine and the page.
#  1. both bench signatures of tarn-tool.js under node (both builds) against
#     the README's;
#  2. the native build's end-to-end engine tests, with node running the
#     WebAssembly engine (both builds), as scripts/windows-test.sh does with
#     Wine; left out: the tests that read or write files of the host (the log,
#     tarn.ini, EvalFile), which the engine's in-memory file system cannot see;
#  3. the rules module against the native referee;
#  4. the page in headless Chromium, served, at both builds.
# Each part prints its result; the last line is "N passed, N failed" over the
# parts' checks.
# usage: scripts/web-test.sh [NATIVE_BUILD] [DIST]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dist=${2:-dist/web}
jobs=${JOBS:-3}
for f in "$build/protocol_tests" "$build/tarn-tool" build-web/tarn.js build-web-mt/tarn.js "$dist/index.html"; do
    [ -e "$f" ] || { echo "web-test: no $f (make web-test builds it)" >&2; exit 2; }
done
[ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund
node=(node --no-experimental-fetch)
passed=0 failed=0
result() {  # name, status
    if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "ok    $1"; else failed=$((failed + 1)); echo "FAIL  $1"; fi
}

echo "== bench signatures under node"
for variant in build-web build-web-mt; do
    for style in classic strong; do
        key=Bench; [ $style = strong ] && key="Strong bench"
        want=$(sed -n "s/^ *$key: \([0-9][0-9]*\).*/\1/p" README.md | head -n 1)
        got=$("${node[@]}" $variant/tarn-tool.js bench --style $style | sed -n 's/^bench: \([0-9]*\) nodes.*/\1/p')
        echo "$variant tarn-tool.js bench --style $style: $got nodes (README: $want)"
        [ -n "$want" ] && [ "$got" = "$want" ]
        result "$variant bench --style $style" $?
    done
done

# Files of the host: the log, tarn.ini, EvalFile paths.
skip='^(StartUp\.(BannerThenQuitWithLog|RunsWithoutALog)|Config\.(TarnIniSetsTheTableSizeUnderXboard|SetOptionLinesAndLog|LogGrowsAcrossRuns)|Uci\.(EvalFileLoadsANetworkOrNamesTheFault|BadFenAndBadMovesAreAnswered)|StrongStyle\.ChosenByUciOptionXboardOptionAndTarnIniAlike|EvalFile\..*)$'
for variant in build-web:1 build-web-mt:4; do
    dir=${variant%%:*} threads=${variant##*:}
    echo "== the end-to-end tests of $build with $dir/tarn.js under node (Threads up to $threads)"
    TARN_ENGINE="${node[*]} $PWD/$dir/tarn.js" TARN_ENGINE_THREADS=$threads \
        ctest --test-dir "$build" -L engine -E "$skip" --output-on-failure -j "$jobs" 2>&1 | tail -n 25
    result "end-to-end tests, $dir" "${PIPESTATUS[0]}"
done

echo "== the rules module against the referee"
node web/tests/rules.mjs "$build/tarn-tool" build-web/tarn-rules.js
result "rules module" $?

echo "== the page in headless Chromium"
node web/tests/browser.mjs "$dist" | tee /tmp/tarn-browser-$$.log
status=${PIPESTATUS[0]}
b_passed=$(sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1/p' /tmp/tarn-browser-$$.log)
b_failed=$(sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\2/p' /tmp/tarn-browser-$$.log)
rm -f /tmp/tarn-browser-$$.log
passed=$((passed + ${b_passed:-0}))
failed=$((failed + ${b_failed:-0}))
[ -z "$b_passed" ] && [ "$status" -ne 0 ] && failed=$((failed + 1))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
