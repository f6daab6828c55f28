#!/usr/bin/env bash
# Makes, once, the image of the desktop scan benchmark: a 1 GiB FAT32 volume
# (mkfs.vfat) that held 1,000 photos of 50 to 500 KiB in 20 folders (random
# bytes behind a JPEG header, written with mtools), all deleted again. Cached
# outside the repository; prints the image's path.
set -euo pipefail
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
version=1
image=$cache/fat32-1g-1000-deleted-v$version.img
if [ -f "$image" ]; then
  echo "$image"
  exit 0
fi
mkdir -p "$cache"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
python3 - "$work/tree" <<'PY'
import os, random, sys
random.seed(23)
root = sys.argv[1]
for folder in range(20):
    path = os.path.join(root, "DCIM%03d" % folder)
    os.makedirs(path)
    for n in range(50):
        size = random.randint(50, 500) * 1024
        with open(os.path.join(path, "IMG_%04d.JPG" % (folder * 50 + n)), "wb") as f:
            f.write(b"\xff\xd8\xff\xe0" + os.urandom(size - 4))
PY
truncate -s 1G "$work/image"
mkfs.vfat -F 32 -n BENCH "$work/image" >/dev/null
mcopy -s -Q -i "$work/image" "$work/tree"/* ::/
for folder in "$work/tree"/*; do
  mdel -i "$work/image" "::/$(basename "$folder")/*"
done
mv "$work/image" "$image"
echo "$image"
