#!/usr/bin/env bash
# Makes, once, the image of the desktop's long-search benchmark: an empty
# FAT32 volume (mkfs.vfat) of SIZE bytes (default 32 GiB), sparse, so a
# Format Recovery reads every sector of it from holes at the speed of the
# processor rather than of a disk. Cached outside the repository; prints the
# image's path.
#
# usage: bench/gui_scan/make_long_image.sh [SIZE]    (truncate's sizes: 32G, 128G)
set -euo pipefail
size=${1:-32G}
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
image=$cache/fat32-$size-sparse-empty.img
if [ -f "$image" ]; then
  echo "$image"
  exit 0
fi
mkdir -p "$cache"
truncate -s "$size" "$image.part"
mkfs.vfat -F 32 -n LONGSEARCH "$image.part" >/dev/null
mv "$image.part" "$image"
echo "$image"
