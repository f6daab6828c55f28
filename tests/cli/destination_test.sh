#!/usr/bin/env bash
# No command writes onto its source, however the destination is spelt: an
# NTFS image attached to a loop device and mounted by ntfs-3g is the source,
# as the device or as the image file, and image, scan --save-scan and recover
# are pointed into that mount directly, through a symbolic link, a bind mount
# and "..". The file system that merely holds the image stays usable.
. "$(dirname "$0")/common.sh"

if [ "$(id -u)" != 0 ] || [ ! -e /dev/loop-control ] || [ ! -e /dev/fuse ] || ! command -v ntfs-3g >/dev/null; then
  skip "needs root, loop devices, FUSE and ntfs-3g"
fi
loop=""
shm=$(mktemp -d /dev/shm/retrova-XXXXXX)
cleanup() {
  for m in "$dir/bind" "$dir/mnt"; do mountpoint -q "$m" && umount -l "$m"; done
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$dir" "$shm"
}
trap cleanup EXIT

img=$dir/t.img
truncate -s 24M "$img" && mkntfs -F -Q -q "$img" 2>/dev/null
mkdir "$dir/mnt" "$dir/bind" "$dir/out" "$dir/other"
ntfs-3g "$img" "$dir/mnt"
# The folders come first: made after the deletion, they would take the deleted
# file's record whenever ntfs-3g wrote them out, while the tests read the image.
mkdir -p "$dir/mnt/sub/deeper"
head -c 300000 /dev/urandom >"$dir/mnt/gone.bin" && echo keep >"$dir/mnt/live.txt" && rm "$dir/mnt/gone.bin"
umount "$dir/mnt"
loop=$(losetup -f --show "$img") || skip "no loop device could be attached"
ntfs-3g "$loop" "$dir/mnt"
mount --bind "$dir/mnt/sub" "$dir/bind"
ln -s "$dir/mnt" "$dir/link"
listing() { find "$dir/mnt" | sort; }
before=$(listing)

refused() {  # description, then the command: exit 1, a reason, nothing new in the mount
  local what=$1; shift
  local err status
  err=$("$cli" "$@" --quiet 2>&1 >/dev/null); status=$?
  check "$what: exits 1" test $status -eq 1
  check "$what: says it is the source" grep -Eq 'drive being recovered from|image being recovered from|is the source' <<<"$err"
  check "$what: nothing written into the mount" test "$(listing)" = "$before"
}

for spelling in "mnt" "link" "bind" "mnt/sub/deeper/.." "other/../mnt"; do
  refused "image of the device into $spelling" image "$loop" "$dir/$spelling/x.qvi"
  refused "scan of the device saved into $spelling" scan "$loop" --save-scan "$dir/$spelling/s.qvs"
  refused "recover from the device into $spelling" recover "$loop" --to "$dir/$spelling"
  refused "recover from the image into $spelling" recover "$img" --to "$dir/$spelling"
  refused "scan of the image saved into $spelling" scan "$img" --save-scan "$dir/$spelling/s.qvs"
done
refused "image over the image file itself" image "$loop" "$img"

"$cli" scan "$img" --save-scan "$dir/out/t.qvs" --quiet >/dev/null; status=$?
check "scan saved beside the image: exits 0" test $status -eq 0
refused "recover from the saved scan into the mount" recover "$dir/out/t.qvs" --to "$dir/mnt"

"$cli" recover "$img" --to "$dir/out" --quiet >/dev/null; status=$?
check "recover into the file system holding the image: exits 0" test $status -eq 0
check "the deleted file was saved there whole" \
  sh -c 'find "$1" -name gone.bin -size 300000c | grep -q .' _ "$dir/out"
"$cli" image "$loop" "$dir/out/t.qvi" --quiet; status=$?
check "image of the device beside the image file: exits 0" test $status -eq 0
"$cli" recover "$loop" --to "$shm" --quiet >/dev/null; status=$?
check "recover from the device onto another file system: exits 0" test $status -eq 0

finish
