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
python3 - "$mnt" <<'PY'
import os, shutil, sys
root = sys.argv[1]
for folder in range(100):
    path = os.path.join(root, "folder-%03d" % folder)
    os.mkdir(path)
    for n in range(1000):
        with open(os.path.join(path, "benchmark file %05d.txt" % n), "wb") as f:
            f.write(b"benchmark file %d/%d\n" % (folder, n) * (1 + n % 40))
for folder in range(100):
    path = os.path.join(root, "folder-%03d" % folder)
    if folder % 20 == 7:
        shutil.rmtree(path)
        continue
    for n in range(0, 1000, 4):
        os.remove(os.path.join(path, "benchmark file %05d.txt" % n))
PY
umount "$mnt"
losetup -d "$loop"
loop=""
mv "$work/image" "$image"
echo "$image"
