#!/usr/bin/env bash
# Makes, once, a small FAT32 volume image with a few deleted files and
# folders in the user's cache folder, and prints its path.
set -euo pipefail
dir="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel-retrova"
image="$dir/sample-fat32.img"
if [ ! -s "$image" ]; then
  mkdir -p "$dir"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  truncate -s 48M "$image.part"
  mkfs.vfat -F 32 -n SAMPLE "$image.part" >/dev/null
  export MTOOLS_SKIP_CHECK=1
  printf 'Holiday notes\n' >"$tmp/notes.txt"
  head -c 300000 /dev/urandom >"$tmp/photo.jpg"
  head -c 50000 /dev/urandom >"$tmp/keep.dat"
  mmd -i "$image.part" ::/Photos ::/Photos/Summer ::/Documents
  mcopy -i "$image.part" "$tmp/photo.jpg" ::/Photos/Summer/beach.jpg
  mcopy -i "$image.part" "$tmp/notes.txt" ::/Documents/notes.txt
  mcopy -i "$image.part" "$tmp/keep.dat" ::/Documents/kept.dat
  mdel -i "$image.part" ::/Documents/notes.txt
  mdeltree -i "$image.part" ::/Photos
  mv "$image.part" "$image"
fi
echo "$image"
