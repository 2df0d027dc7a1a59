#!/bin/sh
# A match of tarn against Fairy-Max under a real XBoard (in Xvfb), from the
# built-in four-ply openings, each played with both colours; prints every
# game, the score, an Elo estimate with its 95% error bar, and any illegal
# move, loss on time, false claim or crash.
# Usage: scripts/bench-match.sh BUILD_DIR
# Environment: GAMES (48), TC (base, minutes[:seconds], 0:10), INC (seconds, 0.1),
#              JOBS (games at a time, half the cores), OPPONENT (fairymax),
#              OPTIONS (tarn's engine options, NAME=VALUE,NAME=VALUE, as XBoard's
#              -firstOptions takes them, e.g. "Skill Level=5"; none by default).
set -u
build=${1:?usage: scripts/bench-match.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
cores=$(nproc 2>/dev/null || echo 2)
jobs=${JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
set -f
set --
if [ -n "${OPTIONS:-}" ]; then
    old_ifs=$IFS
    IFS=,
    for opt in $OPTIONS; do
        set -- "$@" --option "$opt"
    done
    IFS=$old_ifs
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/tarn-match.XXXXXX")
python3 "$here/xboard-games.py" --engine "tarn=$build/tarn" \
    --opponent "${OPPONENT:-fairymax}" --games "${GAMES:-48}" \
    --tc "${TC:-0:10}" --inc "${INC:-0.1}" --jobs "$jobs" --out "$out" "$@"
rc=$?
echo "games, PGN and XBoard debug logs in $out"
exit "$rc"
