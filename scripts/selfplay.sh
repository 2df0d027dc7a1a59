#!/bin/sh
# Self-play data for the evaluation tuner: JOBS processes of
# `tarn-tool selfplay`, each with its own seed, into one file of labelled
# positions (FEN;RESULT a line).
# Usage: scripts/selfplay.sh BUILD_DIR OUT_FILE GAMES_PER_JOB JOBS [SELFPLAY OPTIONS...]
# e.g.   scripts/selfplay.sh build data.txt 500 10 --nodes 20000 --style strong \
#            --openings scripts/openings.txt
set -eu
build=${1:?usage: scripts/selfplay.sh BUILD_DIR OUT_FILE GAMES_PER_JOB JOBS [OPTIONS]}
out=${2:?output file}
games=${3:?games per job}
jobs=${4:?jobs}
shift 4
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-selfplay.XXXXXX")
base=${SEED:-$(date +%s)}
i=0
while [ "$i" -lt "$jobs" ]; do
    "$build/tarn-tool" selfplay --games "$games" --seed $((base + i * 7919)) "$@" \
        > "$tmp/part-$i.txt" 2> "$tmp/part-$i.log" &
    i=$((i + 1))
done
wait
cat "$tmp"/part-*.txt > "$out"
cat "$tmp"/part-*.log >&2
rm -rf "$tmp"
echo "selfplay: $(wc -l < "$out") positions in $out" >&2
