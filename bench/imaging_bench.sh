#!/usr/bin/env bash
# Create Image against dd: both copy the same 2 GiB FAT32 volume image into the
# same folder in the same run, alternating, several rounds; prints the median
# whole-process time and throughput of each and their ratio.
#   bench/imaging_bench.sh BUILD_DIR [ROUNDS]
# BUILD_DIR should be a release build (no sanitizers). The volume is made once
# and cached in ~/.cache/retrova-bench.
set -eu
cli=$(realpath "$1/bin/retrova-cli")
rounds=${2:-5}
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
volume=$cache/fat32-2g.img
bytes=$((2 << 30))
mkdir -p "$cache"
if [ ! -s "$volume" ]; then
  # Random contents, so neither side can skip sparse holes.
  head -c $bytes /dev/urandom >"$volume.part"
  mkfs.vfat -F 32 "$volume.part" >/dev/null
  mv "$volume.part" "$volume"
fi
out=$(mktemp -d "$cache/out.XXXXXX")
trap 'rm -rf "$out"' EXIT
cat "$volume" >/dev/null  # both sides read from the page cache
total=$("$cli" info "$volume" --json | grep -o '"totalSectors":[0-9]*' | cut -d: -f2)
expected=$(( (total + 62) / 63 * 63 * 512 ))

seconds() {  # runs the command, prints its wall time in seconds
  local start end
  sync
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A times
for ((i = 0; i < rounds; i++)); do
  times[dd]+="$(seconds dd if="$volume" of="$out/dd.img" bs=1M)"$'\n'
  rm -f "$out/dd.img"
  times[ddsync]+="$(seconds dd if="$volume" of="$out/dd.img" bs=1M conv=fsync)"$'\n'
  rm -f "$out/dd.img"
  times[image]+="$(seconds "$cli" image "$volume" "$out/copy.qvi" --quiet)"$'\n'
  [ "$(stat -c %s "$out/copy.qvi")" -eq $expected ] || { echo "image has the wrong length" >&2; exit 1; }
  rm -f "$out/copy.qvi" "$out/copy.qvi.map"
done
for name in dd ddsync image; do
  echo "$name runs (s):" ${times[$name]}
  m=$(printf '%s' "${times[$name]}" | median)
  printf '%-8s median %6.2f s  %7.1f MiB/s\n' "$name" "$m" "$(echo "$bytes / 1048576 / $m" | bc -l)"
  eval "median_$name=$m"
done
printf 'image throughput / dd bs=1M:            %.2f\n' "$(echo "$median_dd / $median_image" | bc -l)"
printf 'image throughput / dd bs=1M conv=fsync: %.2f\n' "$(echo "$median_ddsync / $median_image" | bc -l)"
