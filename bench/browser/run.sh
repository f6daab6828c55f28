#!/usr/bin/env bash
# Builds the browser optimised without sanitizers and runs its benchmark on
# the offscreen platform. The synthetic tree is made in memory by the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${RETROVA_BENCH_BUILD:-$repo/build-bench}"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_SANITIZE=OFF \
  -DRETROVA_BUILD_GUI=ON -DRETROVA_BUILD_TESTS=OFF -DRETROVA_BUILD_BENCH=ON >/dev/null
ninja -C "$build" -j2 browser_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/browser_bench" "${1:-5}"
