#!/usr/bin/env bash
# No command writes onto its source, however the destination is spelt: an
# NTFS image attached to a loop device and mounted by ntfs-3g is the source,
# as the device or as the image file, and image, scan --save-scan and recover
# are pointed into that mount directly, through a symbolic link, a bind mount
# and "..". The file system that merely holds the image stays usable. While
# something holds the source for writing, FUSE file systems the program knows
# nothing of (bindfs, fusefat) are refused too. Paths are opened as the
# kernel resolves them, byte for byte, whatever their encoding.
. "$(dirname "$0")/common.sh"

if [ "$(id -u)" != 0 ] || [ ! -e /dev/loop-control ] || [ ! -e /dev/fuse ] || ! command -v ntfs-3g >/dev/null; then
  skip "needs root, loop devices, FUSE and ntfs-3g"
fi
loop=""
shm=$(mktemp -d /dev/shm/retrova-XXXXXX)
cleanup() {
  for m in "$dir/view" "$dir/m2" "$dir/bv" "$dir/fat" "$dir/bind" "$dir/mnt"; do mountpoint -q "$m" && umount -l "$m"; done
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
  check "$what: says it is the source" grep -Eq 'drive being recovered from|image being recovered from|is the source|is in use by another program' <<<"$err"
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

# FUSE file systems the program has never heard of, over a source something
# holds for writing: a bindfs view of the source's mount, fusefat on a FAT
# image, and ntfs-3g on the image reached through a bindfs view of its folder.
mkdir "$dir/view" "$dir/fat" "$dir/imgdir" "$dir/bv" "$dir/m2"
bindfs "$dir/mnt" "$dir/view"
before=$(listing)
refused "recover from the device into a bindfs view of its mount" recover "$loop" --to "$dir/view"
refused "image of the device into a bindfs view of its mount" image "$loop" "$dir/view/x.qvi"
fat=$dir/fat.img
mkfs.vfat -C "$fat" 4096 >/dev/null && fusefat -o rw+ "$fat" "$dir/fat" >/dev/null
fatListing=$(find "$dir/fat" | sort)
err=$("$cli" recover "$fat" --to "$dir/fat" --quiet 2>&1 >/dev/null); status=$?
check "recover from a FAT image into its fusefat mount: exits 1" test $status -eq 1
check "recover from a FAT image into its fusefat mount: says it is in use" grep -q "is in use by another program" <<<"$err"
check "recover from a FAT image into its fusefat mount: nothing written" test "$(find "$dir/fat" | sort)" = "$fatListing"
cp "$img" "$dir/imgdir/n.img"
bindfs "$dir/imgdir" "$dir/bv" && ntfs-3g "$dir/bv/n.img" "$dir/m2"
m2Listing=$(find "$dir/m2" | sort)
err=$("$cli" recover "$dir/imgdir/n.img" --to "$dir/m2" --quiet 2>&1 >/dev/null); status=$?
check "recover into ntfs-3g of the image through a bindfs view: exits 1" test $status -eq 1
check "recover into ntfs-3g of the image through a bindfs view: nothing written" test "$(find "$dir/m2" | sort)" = "$m2Listing"
"$cli" recover "$dir/imgdir/n.img" --to "$shm" --quiet >/dev/null; status=$?
check "the same source into memory: exits 0" test $status -eq 0

# A source path is opened as the kernel resolves it and recorded as such:
# "missing/.." does not resolve, and "link/.." leaves the link's target.
mkdir -p "$dir/real/sub" "$dir/x"
ln -s "$dir/real/sub" "$dir/x/link"
mkfs.vfat -C "$dir/real/pick.img" 2048 >/dev/null
mkfs.vfat -C "$dir/x/pick.img" 2080 >/dev/null
err=$("$cli" recover "$dir/missing/../t.img" --to "$dir/mnt" --quiet 2>&1 >/dev/null); status=$?
check "recover from missing/../t.img into the mount: exits 1" test $status -eq 1
check "recover from missing/../t.img into the mount: nothing written" test "$(listing)" = "$before"
out=$("$cli" info "$dir/x/link/../pick.img" --json)
check "info of link/../pick.img reads the file the kernel names" grep -q '"totalSectors":4096,' <<<"$out"

# A name that is not UTF-8 opens that very file, not one named with U+FFFD,
# and the JSON stays valid, giving the bytes back through \udcXX escapes.
latin=$(printf '%s/caf\xe9.img' "$dir")
odd=$(printf '%s/s\xff.img' "$dir")
replaced=$(printf '%s/s\xef\xbf\xbd.img' "$dir")
mkfs.vfat -C "$latin" 2112 >/dev/null
mkfs.vfat -C "$odd" 2144 >/dev/null
mkfs.vfat -C "$replaced" 2176 >/dev/null
for pair in "$latin:4224" "$odd:4288"; do
  path=${pair%:*}; sectors=${pair##*:}
  out=$("$cli" info "$path" --json); status=$?
  check "info of a non-UTF-8 name ($sectors sectors): exits 0" test $status -eq 0
  check "info of a non-UTF-8 name ($sectors sectors): reads that file" grep -q "\"totalSectors\":$sectors," <<<"$out"
  check "info of a non-UTF-8 name ($sectors sectors): JSON gives the path's bytes back" \
    python3 -c 'import json,os,sys; d=json.loads(sys.stdin.read()); sys.exit(os.fsencode(d["source"]) != os.fsencode(sys.argv[1]))' "$path" <<<"$out"
done
"$cli" scan "$odd" --save-scan "$dir/out/odd.qvs" --quiet >/dev/null
out=$("$cli" list "$dir/out/odd.qvs" --json); status=$?
check "a saved scan of a non-UTF-8 name reopens that file" test $status -eq 0
check "a saved scan of a non-UTF-8 name records its bytes" \
  python3 -c 'import json,os,sys; d=json.loads(sys.stdin.read()); sys.exit(os.fsencode(d["source"]) != os.fsencode(sys.argv[1]))' "$odd" <<<"$out"

finish
