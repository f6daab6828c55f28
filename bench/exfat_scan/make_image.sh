#!/usr/bin/env bash
# Makes the exFAT benchmark image once: a 64 GiB sparse image formatted by
# mkfs.exfat as a card of that size is (128 KiB clusters), then 100,000 small
# files in 100 folders written through an exfat-fuse mount, a quarter of them
# and 5 whole folders deleted again. Cached outside the repository; later
# runs reuse it. Needs root (loop device, FUSE), exfatprogs and exfat-fuse.
set -euo pipefail

cache="${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}"
image="$cache/exfat-64g-100k.img"
if [[ -s "$image" ]]; then
  echo "$image"
  exit 0
fi
mkdir -p "$cache"
work="$(mktemp -d)"
mnt="$work/mnt"
mkdir "$mnt"
loop=""
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [[ -n "$loop" ]] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 64G "$work/image"
mkfs.exfat "$work/image" >/dev/null
loop="$(losetup -f --show "$work/image")"
mount.exfat-fuse "$loop" "$mnt"
python3 "$(dirname "$0")/../fill_deleted_tree.py" "$mnt" 100 1000 "benchmark file %05d.txt"
umount "$mnt"
losetup -d "$loop"
loop=""
mv "$work/image" "$image"
echo "$image"
