#!/usr/bin/env bash
# Perft benchmark: checks every reference count above 1,000,000 leaves (the
# tests check the smaller ones), then times `tarn-tool perft 6` on the start
# position against Fairy-Stockfish's `go perft 6` in the same run.
# usage: scripts/bench-perft.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build}/tarn-tool
[ -x "$tool" ] || { echo "bench-perft: $tool not built (make build)" >&2; exit 2; }

ms() { date +%s%3N; }

echo "== deep perft checks (reference counts above 1,000,000)"
bad=0 checked=0
while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; esac
    fen=${line%%;*}; fen=${fen% }
    rest=${line#*;}
    IFS=';' read -ra fields <<< "$rest"
    for f in "${fields[@]}"; do
        read -r d count <<< "$f"
        d=${d#D}
        [ "$count" -gt 1000000 ] || continue
        got=$("$tool" perft "$d" "$fen" | tail -n 1)
        checked=$((checked + 1))
        if [ "$got" != "$count" ]; then
            bad=$((bad + 1)); echo "MISMATCH depth $d: $got, expected $count: $fen"
        fi
    done
done < <(cat tests/data/random.epd tests/data/rules.epd)
echo "deep checks: $checked positions and depths, $bad mismatches"

start='rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'
echo "== perft 6 of the start position"
t0=$(ms); leaves=$("$tool" perft 6 "$start" | tail -n 1); t1=$(ms)
tarn_ms=$((t1 - t0 > 0 ? t1 - t0 : 1))
tarn_nps=$((leaves * 1000 / tarn_ms))
echo "tarn:            $leaves leaves in $tarn_ms ms = $tarn_nps nodes/s"

fsf=$(command -v fairy-stockfish || echo /usr/games/fairy-stockfish)
if [ -x "$fsf" ]; then
    t0=$(ms)
    fsf_leaves=$(printf 'uci\nsetoption name UCI_Variant value knightmate\nposition startpos\ngo perft 6\nisready\nquit\n' |
        "$fsf" 2>/dev/null | awk '/^Nodes searched/{print $3}')
    t1=$(ms)
    fsf_ms=$((t1 - t0 > 0 ? t1 - t0 : 1))
    fsf_nps=$((fsf_leaves * 1000 / fsf_ms))
    echo "fairy-stockfish: $fsf_leaves leaves in $fsf_ms ms = $fsf_nps nodes/s"
    awk -v a="$tarn_nps" -v b="$fsf_nps" 'BEGIN { printf "ratio tarn / fairy-stockfish: %.2f\n", a / b }'
else
    echo "fairy-stockfish not installed (apt-get install fairy-stockfish): no comparison"
fi
[ "$bad" -eq 0 ]
