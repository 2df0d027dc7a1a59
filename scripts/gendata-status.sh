#!/bin/sh
# What a gendata run (scripts/gendata.sh) has made so far: per shard and in
# all, from the shards' logs: chunks, games, positions, and the rate of the
# process (positions a second of its own time).
# Usage: scripts/gendata-status.sh OUT_DIR
set -eu
out=${1:?usage: scripts/gendata-status.sh OUT_DIR}
cat "$out"/seed-*.log | awk '
    $1 == "gendata:" && $4 == "games," {
        split($2, p, "/"); shard = p[length(p) - 1]
        chunks[shard]++; games[shard] += $3; pos[shard] += $5; secs[shard] += $7
        G += $3; P += $5; S += $7; C++
    }
    END {
        for (s in chunks)
            printf "%s: %d chunks, %d games, %d positions, %.0f positions/s\n",
                   s, chunks[s], games[s], pos[s], pos[s] / secs[s]
        printf "all: %d chunks, %d games, %d positions, %.0f positions/s a process, %.1f hours of process time\n",
               C, G, P, P / S, S / 3600
    }' | sort
