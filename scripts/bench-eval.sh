#!/bin/sh
# Evaluations per second over the positions of tests/data/random.epd, each
# evaluated many times by the engine library's evaluate().
# Usage: scripts/bench-eval.sh BUILD_DIR [REPEATS]
set -e
build=${1:?usage: scripts/bench-eval.sh BUILD_DIR [REPEATS]}
repeats=${2:-100000}
here=$(dirname "$0")
exec "$build/tarn-tool" eval --bench "$here/../tests/data/random.epd" "$repeats"
