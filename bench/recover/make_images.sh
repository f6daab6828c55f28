#!/usr/bin/env bash
# Makes, once, the two recovery benchmark images and prints their paths: a
# FAT32 and an NTFS volume of 1.25 GiB, each holding 640 MiB of files of
# seeded random contents that are then deleted (300 files of 2 MiB in ten
# folders, 2,000 files of 20 KiB in twenty folders, and seven folders deleted
# whole). The NTFS one needs root for the ntfs-3g mount. Cached outside the
# repository; rebuilt only when missing or when the layout version changes.
set -euo pipefail
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
version=1
fat=$cache/recover-fat32-v$version.img
ntfs=$cache/recover-ntfs-v$version.img
mkdir -p "$cache"
export MTOOLS_SKIP_CHECK=1

here="$(cd "$(dirname "$0")" && pwd)"
# Writes the file tree into the folder $1.
write_tree() { python3 "$here/tree.py" write "$1"; }

if [ ! -f "$fat" ]; then
  work=$(mktemp -d "$cache/build.XXXXXX")
  write_tree "$work/tree"
  truncate -s 1280M "$work/image"
  mkfs.vfat -F 32 "$work/image" >/dev/null
  mcopy -s -i "$work/image" "$work/tree"/* ::/
  # Files deleted one by one, and seven folders deleted whole.
  for f in 0 1 2 3 4 5 6 7; do mdel -i "$work/image" "::/Large $f/*"; done
  for f in $(seq 0 14); do mdel -i "$work/image" "::/Small $f/*"; done
  for folder in "Large 8" "Large 9" "Small 15" "Small 16" "Small 17" "Small 18" "Small 19"; do
    mdeltree -i "$work/image" "::/$folder"
  done
  mv "$work/image" "$fat"
  rm -rf "$work"
fi

if [ ! -f "$ntfs" ]; then
  work=$(mktemp -d "$cache/build.XXXXXX")
  truncate -s 1280M "$work/image"
  mkntfs -F -Q -q "$work/image"
  mkdir "$work/mnt"
  ntfs-3g "$work/image" "$work/mnt"
  write_tree "$work/mnt"
  for f in 0 1 2 3 4 5 6 7; do rm -f "$work/mnt/Large $f"/*; done
  for f in $(seq 0 14); do rm -f "$work/mnt/Small $f"/*; done
  rm -rf "$work/mnt/Large 8" "$work/mnt/Large 9" "$work/mnt/Small "1[5-9]
  umount "$work/mnt"
  mv "$work/image" "$ntfs"
  rm -rf "$work"
fi
echo "$fat"
echo "$ntfs"
