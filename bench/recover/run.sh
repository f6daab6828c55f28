#!/usr/bin/env bash
# Recovers every deleted file of the two benchmark images with retrova-cli
# recover and with tsk_recover (The Sleuth Kit), alternating, RUNS times each
# (default 3), and prints the median whole-process wall times and their ratio.
# Before timing, one run of each is checked against the original files (their
# checksums come from tree.py): every file retrova-cli brings back must be an
# original, byte-identical, under its own path; how many originals each tool
# brought back is printed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${RETROVA_BENCH_BUILD:-$repo/build-bench}"
runs=${1:-3}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_SANITIZE=OFF \
  -DRETROVA_BUILD_GUI=OFF -DRETROVA_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j2 retrova-cli >/dev/null
cli=$build/bin/retrova-cli
mapfile -t images < <("$here/make_images.sh")
work=$(mktemp -d "${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}/recover-out.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
ours() { mkdir "$work/ours"; "$cli" recover "$1" --to "$work/ours" --quiet >/dev/null; }
theirs() { tsk_recover "$1" "$work/theirs" >/dev/null; }
expected=$(python3 "$here/tree.py" checksums)
# "matching written": files below $1 equal to the original of their path, and all files there.
matching() {
  local sums
  sums=$(cd "$1" && find . -type f -printf '%P\0' | xargs -0 -r md5sum)
  echo "$(grep -cxF -f <(echo "$expected") <<<"$sums" || true) $(grep -c . <<<"$sums" || true)"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for image in "${images[@]}"; do
  ours "$image"
  theirs "$image"
  read -r ourGood ourFiles < <(matching "$work/ours/#")
  read -r theirGood theirFiles < <(matching "$work/theirs")
  if [ "$ourGood" != "$ourFiles" ]; then
    echo "$(basename "$image"): $((ourFiles - ourGood)) of the files retrova-cli wrote differ from the originals" >&2
    exit 1
  fi
  rm -rf "$work/ours" "$work/theirs"
  ourTimes=() theirTimes=()
  for _ in $(seq "$runs"); do
    sync
    start=$(now); ours "$image"; ourTimes+=("$(elapsed "$start")")
    rm -rf "$work/ours"; sync
    start=$(now); theirs "$image"; theirTimes+=("$(elapsed "$start")")
    rm -rf "$work/theirs"
  done
  ourMedian=$(printf '%s\n' "${ourTimes[@]}" | median)
  theirMedian=$(printf '%s\n' "${theirTimes[@]}" | median)
  printf '%s: originals back byte-identical: retrova-cli %s (of %s written), tsk_recover %s (of %s written); retrova-cli recover %.2f s, tsk_recover %.2f s (median of %s), ratio %.2f\n' \
    "$(basename "$image")" "$ourGood" "$ourFiles" "$theirGood" "$theirFiles" "$ourMedian" "$theirMedian" "$runs" \
    "$(awk -v a="$ourMedian" -v b="$theirMedian" 'BEGIN { print a / b }')"
  echo "  runs: ours ${ourTimes[*]}; tsk_recover ${theirTimes[*]}"
done
