#!/usr/bin/env bash
# retrova-cli as a user meets it: exit codes, messages and output of info.
. "$(dirname "$0")/common.sh"

truncate -s 64M "$dir/fat16.img" && mkfs.vfat -F 16 "$dir/fat16.img" >/dev/null
truncate -s 100M "$dir/fat32.img" && mkfs.vfat -F 32 "$dir/fat32.img" >/dev/null
head -c 1048576 /dev/urandom >"$dir/noise.img"

out=$("$cli" info "$dir/fat16.img" --json); status=$?
check "info on FAT16 exits 0" test $status -eq 0
check "info --json names FAT16" grep -q '"fileSystem":"FAT16"' <<<"$out"
check "info --json holds fat1Sector" grep -q '"fat1Sector":' <<<"$out"
out=$("$cli" info "$dir/fat32.img"); status=$?
check "info on FAT32 prints the kind" grep -q '^fileSystem: FAT32$' <<<"$out"
err=$("$cli" info "$dir/noise.img" 2>&1 >/dev/null); status=$?
check "unrecognised source exits 1" test $status -eq 1
check "unrecognised source says why" grep -q 'holds no FAT12, FAT16, FAT32, NTFS or exFAT volume' <<<"$err"
err=$("$cli" info "$dir/missing.img" 2>&1 >/dev/null); status=$?
check "missing source exits 1" test $status -eq 1
check "missing source gives the system's text" grep -q 'No such file or directory' <<<"$err"
"$cli" info >/dev/null 2>&1; status=$?
check "missing argument exits 2" test $status -eq 2
"$cli" info "$dir/fat16.img" --bogus >/dev/null 2>&1; status=$?
check "unknown option exits 2" test $status -eq 2
stamp=$(stat -c %Y:%s "$dir/fat16.img"); sum=$(md5sum <"$dir/fat16.img")
"$cli" info "$dir/fat16.img" >/dev/null
check "source unchanged" test "$stamp:$sum" = "$(stat -c %Y:%s "$dir/fat16.img"):$(md5sum <"$dir/fat16.img")"

# NTFS: a fresh volume has nothing deleted; one with a deleted folder lists it
# with its file (the mount needs root and FUSE; skipped without them).
truncate -s 16M "$dir/ntfs.img" && mkntfs -F -Q "$dir/ntfs.img" >/dev/null 2>&1
out=$("$cli" scan "$dir/ntfs.img" --mode deleted --json 2>/dev/null); status=$?
check "scan of a fresh NTFS volume exits 0" test $status -eq 0
check "scan --json names NTFS" grep -q '"fileSystem":"NTFS"' <<<"$out"
check "fresh NTFS volume lists nothing" grep -q '"items":\[\]' <<<"$out"
mkdir "$dir/mnt"
if [ "$(id -u)" = 0 ] && [ -e /dev/fuse ] && ntfs-3g "$dir/ntfs.img" "$dir/mnt" 2>/dev/null; then
  mkdir "$dir/mnt/gone" && printf 'deleted data %.0s' {1..100} >"$dir/mnt/gone/file.txt" && echo live >"$dir/mnt/live.txt"
  rm -r "$dir/mnt/gone"
  umount "$dir/mnt"
  out=$("$cli" scan "$dir/ntfs.img" --mode deleted --json 2>/dev/null); status=$?
  check "scan of an NTFS volume with deletions exits 0" test $status -eq 0
  check "deleted file inside a deleted folder is listed" grep -q '"path":"./gone/file.txt","name":"file.txt","size":1300' <<<"$out"
  check "live file is not listed" test "$(grep -c 'live.txt' <<<"$out")" -eq 0
else
  skip_part "NTFS deletions need root, FUSE and ntfs-3g"
fi

out=$("$cli" drives --json); status=$?
check "drives --json exits 0" test $status -eq 0
check "drives --json is one JSON document with the three lists" python3 -c '
import json, sys
d = json.loads(sys.argv[1])
assert set(d) == {"disks", "partitions", "volumes"}
assert sum(x["partitionCount"] for x in d["disks"]) == len(d["partitions"])
assert sum(x["volumeCount"] for x in d["partitions"]) == len(d["volumes"])
assert all("devicePath" in x for k in d for x in d[k])' "$out"
"$cli" drives extra >/dev/null 2>&1; status=$?
check "drives with an argument exits 2" test $status -eq 2
if [ "$(id -u)" -eq 0 ] && command -v losetup >/dev/null; then
  truncate -s 8M "$dir/stick.img" && mkfs.vfat -n CLISTICK "$dir/stick.img" >/dev/null
  if loop=$(losetup -f --show "$dir/stick.img" 2>/dev/null); then
    out=$("$cli" drives)
    losetup -d "$loop"
    check "drives lists an attached loop device with its volume" grep -q "^    Volume $loop (8.00 MB)  \[$loop\]" <<<"$out"
    check "drives shows the volume's label" grep -q "volumeName: CLISTICK" <<<"$out"
  else
    skip_part "no loop device could be attached"
  fi
else
  skip_part "loop device check needs root and losetup"
fi

finish
