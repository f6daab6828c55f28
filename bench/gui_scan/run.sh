#!/usr/bin/env bash
# The desktop application's scans against retrova-cli's on the same job in
# one run, alternating the two programs after a warm-up of each so both read
# from the page cache. Three jobs:
#   deleted   Deleted File Recovery of the 50,000-file FAT32 image
#             (bench/make_fat32_image.sh): one progress report per entry;
#   format    Format Recovery of a FAT32 volume whose 1,000 photos were
#             deleted (make_image.sh), the catalogue's preselected types;
#   advanced  Advanced File Recovery of the 2 GiB carving image
#             (bench/make-carving-image.sh), every type of the catalogue;
#   long      Format Recovery of an empty sparse FAT32 volume of
#             RETROVA_BENCH_LONG_SIZE (default 32G, make_long_image.sh): a
#             search of tens of seconds, read from holes.
# Prints the median wall and processor seconds of each program and the
# desktop's as a share of the command line's (target: at most 1.10). The
# desktop's figures cover opening the source to the rebuilt folder tree; the
# command line's its whole process.
#
# usage: bench/gui_scan/run.sh [RUNS]     (default 5; RETROVA_BENCH_JOBS picks jobs)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
runs=${1:-5}
build="${RETROVA_BENCH_BUILD:-$repo/build-bench}"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_SANITIZE=OFF \
  -DRETROVA_BUILD_GUI=ON -DRETROVA_BUILD_TESTS=OFF -DRETROVA_BUILD_BENCH=ON >/dev/null
ninja -C "$build" -j2 gui_scan_bench retrova-cli signature_catalogue >/dev/null
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'; }
cli() {  # image, cli options: the whole process's wall and processor seconds
  local image=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$build/bin/retrova-cli" scan "$image" "$@" --quiet >/dev/null
  awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$work/time"
}

job() {  # name, mode, image, cli options
  local name=$1 mode=$2 image=$3
  shift 3
  [ "$name" = long ] || cat "$image" >/dev/null
  cli "$image" --mode "$mode" "$@" >/dev/null
  "$build/bin/gui_scan_bench" "$image" "$mode" 1 >/dev/null
  : >"$work/cli.t"
  : >"$work/gui.t"
  for _ in $(seq "$runs"); do
    cli "$image" --mode "$mode" "$@" >>"$work/cli.t"
    "$build/bin/gui_scan_bench" "$image" "$mode" 1 >>"$work/gui.t"
  done
  local cw cp gw gp
  cw=$(cut -d' ' -f1 "$work/cli.t" | median)
  cp=$(cut -d' ' -f2 "$work/cli.t" | median)
  gw=$(cut -d' ' -f1 "$work/gui.t" | median)
  gp=$(cut -d' ' -f2 "$work/gui.t" | median)
  printf '%-8s wall: retrova-cli %6.3f s  desktop %6.3f s  desktop/cli %.2f   processor: retrova-cli %6.3f s  desktop %6.3f s  desktop/cli %.2f\n' \
    "$name" "$cw" "$gw" "$(echo "$gw / $cw" | bc -l)" "$cp" "$gp" "$(echo "$gp / $cp" | bc -l)"
  echo "         wall runs: cli $(cut -d' ' -f1 "$work/cli.t" | paste -sd' '); desktop $(cut -d' ' -f1 "$work/gui.t" | paste -sd' ')"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
jobs=${RETROVA_BENCH_JOBS:-deleted format advanced long}
for name in $jobs; do
  case $name in
    deleted) job deleted deleted "$("$repo/bench/make_fat32_image.sh" | tail -1)" ;;
    format) job format format "$("$here/make_image.sh" | tail -1)" ;;
    advanced) job advanced advanced "$("$repo/bench/make-carving-image.sh" | tail -1)" --all-types ;;
    long) job long format "$("$here/make_long_image.sh" "${RETROVA_BENCH_LONG_SIZE:-32G}" | tail -1)" ;;
  esac
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
