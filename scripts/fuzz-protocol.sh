#!/usr/bin/env bash
# Fuzzes whole xboard and UCI sessions (the engine reading its input from
# memory) with libFuzzer under the address and undefined-behaviour
# sanitizers (needs clang and libclang-rt-14-dev); the corpus replay test
# runs them again with assertions on.
# usage: scripts/fuzz-protocol.sh [SECONDS] [JOBS]
# The inputs found interesting are left in fuzz-protocol-out/corpus; merge
# them into tests/data/fuzz-protocol-corpus (with INDEX) to keep them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-4}
out=fuzz-protocol-out
mkdir -p "$out/corpus"
cp -n tests/fuzz/protocol-seeds/* "$out/corpus/"
if [ -d tests/data/fuzz-protocol-corpus ]; then
    find tests/data/fuzz-protocol-corpus -type f ! -name INDEX -exec cp -n {} "$out/corpus/" \;
fi
sources=$(ls src/*/*.cpp | grep -v 'src/shell/main.cpp')
clang++ -std=c++20 -O2 -g -DNDEBUG -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc -Itests/fuzz $sources tests/fuzz/protocol_input.cpp tests/fuzz/protocol_main.cpp \
    -o "$out/fuzz-protocol"
(cd "$out" && ./fuzz-protocol -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
    -max_len=2048 -timeout=30 -dict=../tests/fuzz/protocol.dict corpus > fuzz.log 2>&1) ||
    { tail -60 "$out"/fuzz*.log; exit 1; }
grep -h "DONE\|stat::" "$out"/fuzz-*.log 2>/dev/null | tail -8 || true
echo "corpus: $(ls "$out/corpus" | wc -l) inputs"
