#!/usr/bin/env bash
# Builds retrova-cli optimised and without sanitizers, makes (or reuses) the
# cached benchmark image and measures its deleted-files scan against fls on it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${RETROVA_BENCH_BUILD:-$repo/build-bench}"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_SANITIZE=OFF \
  -DRETROVA_BUILD_GUI=OFF -DRETROVA_BUILD_TESTS=OFF -DRETROVA_BUILD_BENCH=ON >/dev/null
ninja -C "$build" -j2 retrova-cli exfat_scan_bench >/dev/null
image="$("$here/make_image.sh" | tail -1)"
"$build/bin/exfat_scan_bench" "$build/bin/retrova-cli" "$image" "${1:-5}"
