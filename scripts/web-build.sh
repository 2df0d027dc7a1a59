#!/usr/bin/env bash
# make web: the WebAssembly builds (one thread, and threaded) and the page,
# put together in one folder that any static host can serve.
# usage: scripts/web-build.sh [OUT]   (default dist/web)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist/web}
jobs=${JOBS:-3}
# Debian's emcc runs under node and needs its modules found.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
command -v emcmake >/dev/null || { echo "web: no emcmake (apt-get install emscripten)" >&2; exit 2; }
for variant in single threaded; do
    dir=build-web; flags=-DTARN_WEB_THREADS=OFF
    [ $variant = threaded ] && dir=build-web-mt flags=-DTARN_WEB_THREADS=ON
    emcmake cmake -S . -B $dir -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF $flags >/dev/null
    cmake --build $dir -j "$jobs" --target tarn tarn-tool tarn-rules
done
rm -rf "$out"
mkdir -p "$out/mt"
cp web/index.html web/icon.svg web/style.css web/pieces.js web/board.js web/app.js web/engine-worker.js web/sw.js "$out/"
cp build-web/tarn.js build-web/tarn.wasm build-web/tarn-rules.js build-web/tarn-rules.wasm "$out/"
cp build-web-mt/tarn.js build-web-mt/tarn.wasm build-web-mt/tarn.worker.js "$out/mt/"
cp LICENSE "$out/" 2>/dev/null || true
echo "web: the page is in $out ($(du -sh "$out" | cut -f1))"
