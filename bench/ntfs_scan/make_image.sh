#!/usr/bin/env bash
# Makes the NTFS benchmark image once: mkntfs, then 120,000 small files in 200
# folders written through an ntfs-3g mount, a quarter of them and 10 whole
# folders deleted again. Cached outside the repository; later runs reuse it.
# Needs root (FUSE mount), mkntfs and ntfs-3g.
set -euo pipefail

cache="${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}"
image="$cache/ntfs-120k.img"
if [[ -s "$image" ]]; then
  echo "$image"
  exit 0
fi
mkdir -p "$cache"
work="$(mktemp -d)"
mnt="$work/mnt"
mkdir "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 1G "$work/image"
mkntfs -F -Q "$work/image" >/dev/null
ntfs-3g "$work/image" "$mnt"
python3 "$(dirname "$0")/../fill_deleted_tree.py" "$mnt" 200 600 "file-%05d.txt"
umount "$mnt"
mv "$work/image" "$image"
echo "$image"
