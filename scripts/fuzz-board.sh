#!/usr/bin/env bash
# Fuzzes FEN reading, move parsing and a depth-2 perft with libFuzzer under
# the address and undefined-behaviour sanitizers (needs clang and
# libclang-rt-14-dev). usage: scripts/fuzz-board.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-4}
out=fuzz-out
mkdir -p "$out/corpus"
find tests/data/fuzz-corpus -type f ! -name INDEX -exec cp -n {} "$out/corpus/" \;
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc -Itests/fuzz \
    src/board/*.cpp tests/fuzz/board_input.cpp tests/fuzz/fuzz_main.cpp -o "$out/fuzz-board"
(cd "$out" && ./fuzz-board -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=512 \
    -dict=../tests/fuzz/fen.dict corpus > fuzz.log 2>&1) || { tail -40 "$out"/fuzz*.log; exit 1; }
grep -h "DONE\|stat::" "$out"/fuzz-*.log 2>/dev/null | tail -5 || true
echo "corpus: $(ls "$out/corpus" | wc -l) inputs"
