#!/usr/bin/env bash
# Makes, once, the FAT32 benchmark image: 50,000 files with long names in 500
# leaf folders three levels deep (10 x 10 x 5), of which every file whose
# number ends in 0 or 5 (a fifth) is deleted again. Cached outside the repo;
# prints the image's path. Rebuilt only when missing or when this script's
# layout version changes.
set -euo pipefail
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
version=1
image=$cache/fat32-50k-v$version.img
if [ -f "$image" ]; then
  echo "$image"
  exit 0
fi
mkdir -p "$cache"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

tree=$work/tree
deletions=()
for top in $(seq 0 9); do
  for mid in $(seq 0 9); do
    for leaf in $(seq 0 4); do
      folder="Projects $top/Part $mid/Leaf folder $leaf"
      mkdir -p "$tree/$folder"
      for n in $(seq -w 0 99); do
        printf 'file %s in %s\n' "$n" "$folder" >"$tree/$folder/document number $n of leaf $leaf.txt"
      done
      deletions+=("::/$folder/*0 of leaf $leaf.txt" "::/$folder/*5 of leaf $leaf.txt")
    done
  done
done >/dev/null

truncate -s 1G "$work/image"
mkfs.vfat -F 32 -n BENCH "$work/image" >/dev/null
for top in "$tree"/*; do
  mcopy -s -Q -i "$work/image" "$top" ::/
done
mdel -i "$work/image" "${deletions[@]}"
mv "$work/image" "$image"
echo "$image"
