#!/usr/bin/env bash
# Rescue imaging against GNU ddrescue (default options): both image the same
# 1 GiB failing disk (a FUSE file, tests/support/failing_disk, whose reads fail
# with EIO over 20 scattered areas) into the same folder in the same run,
# alternating, several rounds; every round checks that both rescued the same
# bytes and wrote equivalent maps. Prints each tool's runs and median wall
# time and the ratio.
#   bench/rescue_bench.sh BUILD_DIR [ROUNDS] [DELAY_MS]
# BUILD_DIR is a release build (no sanitizers) holding bin/retrova-cli and
# bin/failing-disk. DELAY_MS makes every failed read take that long, as a
# drive's own retries do (0: fail at once). The volume is made once and
# cached in ~/.cache/retrova-bench.
set -eu
bin=$(realpath "$1/bin")
rounds=${2:-5}
delay=${3:-0}
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
volume=$cache/fat32-1g-random.img
mkdir -p "$cache"
if [ ! -s "$volume" ]; then
  # Random contents, so no tool can leave blocks of zeros out.
  head -c $((1 << 30)) /dev/urandom >"$volume.part"
  mkfs.vfat -F 32 "$volume.part" >/dev/null
  mv "$volume.part" "$volume"
fi

# 20 bad areas from one sector to 256 KiB, most not sector-aligned, spread
# over the disk (the volume's first 3 MiB, its boot sector and FATs, stay good).
sizes=(512 4096 700 65536 262144 1 3000 131072 8192 512 20000 1024 49152 77777 512 16384 100000 2048 9000 200000)
bad=()
for i in "${!sizes[@]}"; do
  bad+=(--bad $(( (3 << 20) + i * (53 << 20) + i * 12345 ))+${sizes[$i]})
done

work=$(mktemp -d "$cache/rescue.XXXXXX")
mnt=$work/mnt
. "$(dirname "$0")/../tests/support/failing_disk.sh"
cleanup() { failing_disk_stop "$mnt" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cat "$volume" >/dev/null  # both read the image file from the page cache

seconds() {  # runs the command quietly, prints its wall time in seconds
  /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1 || true
  cat "$work/time"
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# What Create Image copies: the sectors the volume's boot sector counts, in
# whole 63-sector chunks, as far as the file goes. It may end a little before
# the file, which ddrescue copies whole; both are compared over it.
sectors=$("$bin/retrova-cli" info "$volume" --json | grep -o '"totalSectors":[0-9]*' | cut -d: -f2)
domain=$(( (sectors + 62) / 63 * 63 * 512 ))
[ "$domain" -le "$(stat -c %s "$volume")" ] || domain=$(stat -c %s "$volume")

run() {  # NAME: runs it on a fresh disk into an empty folder, keeps its map and a hash of its image
  rm -f "$work"/out.*
  sync
  if [ "$1" = ddrescue ]; then
    times[ddrescue]+="$(seconds ddrescue "$mnt/disk" "$work/out.img" "$work/out.map")"$'\n'
    cp "$work/out.map" "$work/dd.map"
  else
    times[retrova]+="$(seconds "$bin/retrova-cli" image "$mnt/disk" "$work/out.img" --quiet)"$'\n'
    cp "$work/out.img.map" "$work/ours.qvi.map"
  fi
  truncate -s "$domain" "$work/out.img"  # ddrescue leaves a bad end of the disk out
  head -c "$domain" "$work/out.img" | md5sum >"$work/$1.md5"
}

declare -A times
for ((i = 0; i < rounds; i++)); do
  # A fresh mount each round: the disk's state is the same for both tools.
  failing_disk_start "$bin" "$volume" "$mnt" "${bad[@]}" --delay-ms "$delay" >/dev/null || exit 1
  # Each goes first in every other round; each starts with its output folder
  # empty and the other's writes on the disk.
  if [ $((i % 2)) -eq 0 ]; then run ddrescue; run retrova; else run retrova; run ddrescue; fi
  failing_disk_stop "$mnt"
  ddrescuelog -q -s "$domain" -p "$work/dd.map" "$work/ours.qvi.map" || { echo "round $i: the maps differ" >&2; exit 1; }
  cmp -s "$work/ddrescue.md5" "$work/retrova.md5" || { echo "round $i: the rescued bytes differ" >&2; exit 1; }
done
echo "1 GiB failing disk, 20 bad areas, failed reads delayed ${delay} ms; $rounds rounds"
for name in ddrescue retrova; do
  echo "$name runs (s):" ${times[$name]}
  m=$(printf '%s' "${times[$name]}" | median)
  printf '%-9s median %7.2f s\n' "$name" "$m"
  eval "median_$name=$m"
done
# The machine is shared, so its load drifts over a run; the ratio within
# each round, where both met the same load, is the steadier figure.
ratios=$(paste <(printf '%s' "${times[retrova]}") <(printf '%s' "${times[ddrescue]}") | awk '{printf "%.2f\n", $1 / $2}')
echo "retrova / ddrescue per round:" $ratios
printf 'retrova time / ddrescue time: median of the rounds %.2f, of the medians %.2f\n' \
  "$(printf '%s\n' $ratios | median)" "$(echo "$median_retrova / $median_ddrescue" | bc -l)"
