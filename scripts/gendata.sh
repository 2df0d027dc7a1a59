#!/bin/sh
# Training data of the network: JOBS processes of `tarn-tool gendata`, in the
# background under nice -n 19, shard i with seed FIRST_SEED + i writing
# OUT_DIR/seed-N/chunk-*.bin (its log OUT_DIR/seed-N.log). The tool is copied
# to OUT_DIR/tarn-tool first, so that a rebuild does not disturb the run. A
# killed run is resumed by the same command: each shard makes the chunks it
# lacks.
# (scripts/cluster.py gendata makes the same chunks on a Dask cluster.)
# Usage: scripts/gendata.sh TOOL OUT_DIR JOBS FIRST_SEED [GENDATA OPTIONS...]
# e.g.   scripts/gendata.sh build/tarn-tool /work/data/nnue/gen0 7 1 \
#            --nodes 5000 --openings ../shared/tools/openings.txt
set -eu
tool=${1:?usage: scripts/gendata.sh TOOL OUT_DIR JOBS FIRST_SEED [OPTIONS]}
out=${2:?output folder}
jobs=${3:?jobs}
first=${4:?first seed}
shift 4
mkdir -p "$out"
# A running shard keeps the copy it started with (cp replaces the file).
cp "$tool" "$out/tarn-tool.new" && mv "$out/tarn-tool.new" "$out/tarn-tool"
i=0
while [ "$i" -lt "$jobs" ]; do
    seed=$((first + i))
    nohup nice -n 19 "$out/tarn-tool" gendata --out "$out/seed-$seed" --seed "$seed" "$@" \
        >> "$out/seed-$seed.log" 2>&1 < /dev/null &
    echo "gendata: seed $seed, pid $!" >&2
    i=$((i + 1))
done
