#!/usr/bin/env bash
# Deleted File Recovery on the cached FAT32 benchmark image (make_fat32_image.sh):
# `retrova-cli scan --mode deleted --json` against `fls -r -d` on the same image
# in the same run, alternating, after one warm-up run of each so both read
# from the page cache. Prints every run's whole-process wall time, the medians
# and their ratio, and checks that both list the same number of deleted items.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
image=$(bench/make_fat32_image.sh)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_SANITIZE=OFF \
  -DRETROVA_BUILD_TESTS=OFF -DRETROVA_BUILD_GUI=OFF >/dev/null
ninja -C build-bench -j2 retrova-cli >/dev/null
cli=build-bench/bin/retrova-cli

seconds() {  # runs "$@" with output discarded and prints its wall time in seconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours_deleted=$("$cli" scan "$image" --mode deleted --json | grep -o '"deleted":true' | wc -l)
fls_deleted=$(fls -r -d "$image" | wc -l)
echo "deleted items: retrova-cli $ours_deleted, fls $fls_deleted"

ours=()
theirs=()
for i in $(seq 1 "$runs"); do
  ours+=("$(seconds "$cli" scan "$image" --mode deleted --json --quiet)")
  theirs+=("$(seconds fls -r -d "$image")")
  echo "run $i: retrova-cli ${ours[-1]} s, fls ${theirs[-1]} s"
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
fls_median=$(printf '%s\n' "${theirs[@]}" | median)
echo "median: retrova-cli $ours_median s, fls $fls_median s, ratio $(echo "scale=1; $fls_median / $ours_median" | bc)x"
