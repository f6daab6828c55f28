#!/usr/bin/env bash
# retrova-cli.exe under Wine against retrova-cli on Linux, on the same
# volumes and disks: info, scan, list and recover must agree (the same items,
# recovered files byte for byte; paths differ only in how they are spelt),
# scan-information files written by either load in the other, a loop device
# reads as the drive \\.\D: through Wine's dosdevices link, and saving onto
# the source's own drive is refused.
# usage: cli_wine_test.sh WINDOWS_CLI LINUX_CLI   (root for the loop device)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../cli/common.sh"
linux=$(realpath "$2")
export WINEPREFIX=${WINEPREFIX:-$dir/wineprefix}
export RETROVA_WINE_TIMEOUT=${RETROVA_WINE_TIMEOUT:-300}
PATH=$PATH:/sbin:/usr/sbin
for tool in mkfs.vfat mcopy mdel mkntfs mkfs.exfat sfdisk sgdisk python3; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done

win() { "$here/wine-run.sh" "$cli" "$@"; }
# A Linux path as Windows programs under Wine name it: on drive Z:.
winpath() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }
# JSON with the Windows spelling of a path put back to the Linux one, so the
# two programs' documents can be compared whole.
unwin() {  # json windows-path linux-path...
  python3 - "$@" <<'PY'
import json, sys
doc, pairs = sys.argv[1], sys.argv[2:]
def fix(v):
    if isinstance(v, dict): return {k: fix(x) for k, x in v.items()}
    if isinstance(v, list): return [fix(x) for x in v]
    if isinstance(v, str):
        for w, l in zip(pairs[::2], pairs[1::2]):
            if v.startswith(w): v = l + v[len(w):].replace("\\", "/")
    return v
print(json.dumps(fix(json.loads(doc)), sort_keys=True))
PY
}
without_problems() {  # json
  python3 -c 'import json, sys; d = json.loads(sys.argv[1]); d.pop("problems", None); print(json.dumps(d))' "$1"
}
same_json() {  # description, linux json, windows json, path pairs...
  local what=$1 l=$2 w=$3; shift 3
  local a b
  a=$(unwin "$l" "$@") && b=$(unwin "$w" "$@") && check "$what" test "$a" = "$b"
  [ "$a" = "$b" ] || diff <(echo "$a" | python3 -m json.tool) <(echo "$b" | python3 -m json.tool) | head -20
}

# Files in a FAT volume (at byte offset $2 of image $1), some deleted again.
fill_fat() {
  local image="$1@@$2"
  printf 'first file %.0s' {1..300} >"$dir/a.txt"
  head -c 70000 /dev/urandom >"$dir/photo.jpg"
  printf 'Gr\xc3\xbc\xc3\x9fe' >"$dir/gruss.txt"
  mmd -i "$image" ::/docs ::/gone
  mcopy -i "$image" "$dir/a.txt" ::/docs/a.txt
  mcopy -i "$image" "$dir/photo.jpg" ::/photo.jpg
  mcopy -i "$image" "$dir/gruss.txt" "::/Grüße.txt"
  mcopy -i "$image" "$dir/a.txt" ::/gone/old.txt
  mcopy -i "$image" "$dir/photo.jpg" ::/deleted.jpg
  mdel -i "$image" ::/deleted.jpg ::/gone/old.txt
  mrd -i "$image" ::/gone 2>/dev/null || true
}

mounted_fill() {  # image, mount command...: files written through a real mount, some deleted
  local image=$1; shift
  mkdir -p "$dir/mnt"
  "$@" "$image" "$dir/mnt" 2>/dev/null || { for l in $(losetup -j "$image" | cut -d: -f1); do losetup -d "$l"; done; return 1; }
  mkdir "$dir/mnt/gone" && printf 'deleted data %.0s' {1..100} >"$dir/mnt/gone/file.txt"
  head -c 50000 /dev/urandom >"$dir/mnt/live.bin" && printf 'kept' >"$dir/mnt/Grüße.txt"
  sync && rm -r "$dir/mnt/gone"
  umount "$dir/mnt"
  for l in $(losetup -j "$image" | cut -d: -f1); do losetup -d "$l"; done
}
# exfat-fuse mounts block devices only.
exfat_fuse() { local loop; loop=$(losetup -f --show "$1") && mount.exfat-fuse "$loop" "$2" >/dev/null 2>&1; }

truncate -s 4M "$dir/fat12.img" && mkfs.vfat -F 12 "$dir/fat12.img" >/dev/null && fill_fat "$dir/fat12.img" 0
truncate -s 32M "$dir/fat16.img" && mkfs.vfat -F 16 "$dir/fat16.img" >/dev/null && fill_fat "$dir/fat16.img" 0
truncate -s 40M "$dir/fat32.img" && mkfs.vfat -F 32 "$dir/fat32.img" >/dev/null && fill_fat "$dir/fat32.img" 0
truncate -s 16M "$dir/ntfs.img" && mkntfs -F -Q -q "$dir/ntfs.img" >/dev/null 2>&1
truncate -s 16M "$dir/exfat.img" && mkfs.exfat "$dir/exfat.img" >/dev/null 2>&1
images="fat12 fat16 fat32 ntfs exfat"
if [ "$(id -u)" = 0 ]; then
  [ -e /dev/fuse ] && mounted_fill "$dir/ntfs.img" ntfs-3g || echo "note: NTFS volume left empty (no ntfs-3g mount)"
  mounted_fill "$dir/exfat.img" mount -o loop -t exfat || { [ -e /dev/fuse ] && mounted_fill "$dir/exfat.img" exfat_fuse; } ||
    echo "note: exFAT volume left empty (no exfat mount)"
fi
truncate -s 64M "$dir/mbr.img"
sfdisk --no-reread --no-tell-kernel "$dir/mbr.img" >/dev/null <<'TABLE'
label: dos
start=2048, size=40960, type=6
start=43008, size=40960, type=c
TABLE
mkfs.vfat -F 16 --offset 2048 "$dir/mbr.img" 20480 >/dev/null 2>&1 && fill_fat "$dir/mbr.img" $((2048 * 512))
mkfs.vfat -F 12 --offset 43008 "$dir/mbr.img" 20480 >/dev/null 2>&1 && fill_fat "$dir/mbr.img" $((43008 * 512))
truncate -s 64M "$dir/gpt.img"
sgdisk -n 1:2048:+30M -t 1:0700 "$dir/gpt.img" >/dev/null 2>&1
mkfs.vfat -F 16 --offset 2048 "$dir/gpt.img" 30720 >/dev/null 2>&1 && fill_fat "$dir/gpt.img" $((2048 * 512))
# Disks open at their first partition through --partition.
declare -A picks=([fat12]="" [fat16]="" [fat32]="" [ntfs]="" [exfat]="" [mbr]="--partition 2" [gpt]="--partition 1")
images="$images mbr gpt"

for name in $images; do
  src=$dir/$name.img wsrc=$(winpath "$dir/$name.img")
  # shellcheck disable=SC2206
  pick=(${picks[$name]})
  l=$("$linux" info "$src" --json 2>/dev/null); w=$(win info "$wsrc" --json 2>/dev/null)
  same_json "$name: info agrees" "$l" "$w" "$wsrc" "$src"
  l=$("$linux" scan "$src" "${pick[@]}" --json --quiet --save-scan "$dir/$name-linux.qvs" 2>/dev/null)
  w=$(win scan "$wsrc" "${pick[@]}" --json --quiet --save-scan "$(winpath "$dir/$name-win.qvs")" 2>/dev/null)
  check "$name: scan lists items" grep -q '"items":\[{' <<<"$l"
  same_json "$name: scan agrees" "$l" "$w" "$wsrc" "$src"
  # Each program's scan-information file loads in the other. Only the
  # problems differ: Linux cannot open the source by its Windows name.
  l=$("$linux" list "$dir/$name-win.qvs" --json 2>/dev/null); w=$(win list "$(winpath "$dir/$name-linux.qvs")" --json 2>/dev/null)
  check "$name: Linux cannot reopen the Windows name" grep -q '"kind":"sourceOpenFailed"' <<<"$l"
  same_json "$name: list of the other's .qvs agrees" "$(without_problems "$l")" "$(without_problems "$w")" "$wsrc" "$src"
  mkdir -p "$dir/out-linux-$name" "$dir/out-win-$name"
  "$linux" recover "$src" "${pick[@]}" --to "$dir/out-linux-$name" --quiet >/dev/null 2>&1; ls_=$?
  win recover "$wsrc" "${pick[@]}" --to "$(winpath "$dir/out-win-$name")" --quiet >/dev/null 2>&1; ws_=$?
  check "$name: recover exits 0 on both" test "$ls_:$ws_" = "0:0"
  check "$name: recovered files are byte-identical" diff -r "$dir/out-linux-$name" "$dir/out-win-$name"
  check "$name: something was recovered" test -n "$(find "$dir/out-win-$name" -type f | head -n1)"
done

# A drive letter on a real block device: Wine's dosdevices link "d::" names
# the device \\.\D: reads, "d:" the folder D:\ stands for.
if [ "$(id -u)" = 0 ] && loop=$(losetup -f --show "$dir/fat16.img" 2>/dev/null); then
  win --version >/dev/null 2>&1  # makes the prefix
  mkdir -p "$dir/d-drive/saved"
  ln -sfn "$loop" "$WINEPREFIX/dosdevices/d::"
  ln -sfn "$dir/d-drive" "$WINEPREFIX/dosdevices/d:"
  l=$("$linux" scan "$loop" --json --quiet 2>/dev/null); w=$(win scan '\\.\D:' --json --quiet 2>/dev/null)
  check "\\\\.\\D: on a loop device lists items" grep -q '"items":\[{' <<<"$w"
  same_json "\\\\.\\D: scans as the loop device does" "$l" "$w" '\\.\D:' "$loop"
  l=$("$linux" info "$loop" --json 2>/dev/null); w=$(win info 'D:' --json 2>/dev/null)
  same_json "D: reads as the loop device does" "$l" "$w" 'D:' "$loop"
  mkdir -p "$dir/out-linux-loop" "$dir/out-win-loop"
  "$linux" recover "$loop" --to "$dir/out-linux-loop" --quiet >/dev/null 2>&1
  win recover '\\.\D:' --to "$(winpath "$dir/out-win-loop")" --quiet >/dev/null 2>&1; status=$?
  check "recover from \\\\.\\D: exits 0" test $status -eq 0
  check "recover from \\\\.\\D: saves the same files" diff -r "$dir/out-linux-loop" "$dir/out-win-loop"
  for destination in 'D:\saved' 'd:/saved' 'D:\'; do
    err=$(win recover '\\.\D:' --to "$destination" --quiet 2>&1 >/dev/null); status=$?
    check "saving onto the source's drive ($destination) is refused" test $status -ne 0
    check "the refusal says why ($destination)" grep -q 'is on the drive being recovered from\|is the source being recovered from' <<<"$err"
  done
  check "nothing was written onto the source's drive" test -z "$(ls -A "$dir/d-drive/saved")"
  rm -f "$WINEPREFIX/dosdevices/d::" "$WINEPREFIX/dosdevices/d:"
  losetup -d "$loop"
else
  skip_part "the drive-letter checks need root and a loop device"
fi

# Drive discovery through the storage IOCTLs: Wine shows its own disk 0
# and drive C:, with made-up sizes that no Linux listing can be held to.
w=$(win drives --json 2>/dev/null); status=$?
check "drives exits 0" test $status -eq 0
check "drives lists the first physical disk" grep -qF '"devicePath":"\\\\.\\PhysicalDrive0"' <<<"$w"
check "drives lists drive C:" grep -qF '"devicePath":"\\\\.\\C:"' <<<"$w"

# The folder holding a source image is no part of it.
win recover "$(winpath "$dir/fat16.img")" --to "$(winpath "$dir")" --quiet >/dev/null 2>&1; status=$?
check "saving into the folder holding the source image is allowed" test $status -eq 0
finish
