#!/usr/bin/env bash
# retrova-cli on whole disks made by sfdisk, sgdisk and fdisk: info lists the
# partitions as mmls (The Sleuth Kit) does, volumes finds what a wiped table
# lost, and every command answers --help.
. "$(dirname "$0")/common.sh"
for tool in sfdisk sgdisk fdisk mmls mkfs.vfat mkntfs python3; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done

# The partitions' starts and lengths as mmls lists them: its rows whose slot
# is a table entry ("000:001" on MBR, "002" on GPT), not Meta or unallocated.
mmls_rows() { mmls "$@" | awk '$2 ~ /^[0-9]+(:[0-9]+)?$/ { print $3 + 0, $5 + 0 }'; }
info_rows() { python3 -c '
import json, sys
for p in json.load(sys.stdin)["partitions"]: print(p["startSector"], p["sectorCount"])'; }
field() { python3 -c 'import json, sys; print(" ".join(str(p[sys.argv[1]]) for p in json.load(sys.stdin)["partitions"]))' "$1"; }

ntfs_at() {  # disk, start, sectors, label: mkntfs apart, then copied in
  truncate -s $(($3 * 512)) "$dir/part" && mkntfs -F -Q -q -L "$4" -p "$2" "$dir/part" >/dev/null 2>&1 &&
    dd if="$dir/part" of="$1" bs=512 seek="$2" conv=notrunc status=none && rm "$dir/part"
}

# An old Windows system disk layout: NTFS at sector 63, then FAT32, then an
# extended partition with FAT16, FAT12 and NTFS logical partitions.
truncate -s 96M "$dir/mbr.img"
sfdisk --no-reread --no-tell-kernel "$dir/mbr.img" >/dev/null <<'TABLE'
label: dos
start=63, size=32705, type=7
start=32768, size=40960, type=c
start=73728, size=122880, type=5
start=75776, size=32768, type=6
start=110592, size=4096, type=1
start=116736, size=16384, type=7
TABLE
ntfs_at "$dir/mbr.img" 63 32705 SYSTEM
mkfs.vfat -F 32 -n DATA32 --offset 32768 "$dir/mbr.img" 20480 >/dev/null 2>&1
mkfs.vfat -F 16 -n SIXTEEN --offset 75776 "$dir/mbr.img" 16384 >/dev/null 2>&1
mkfs.vfat -F 12 -n TWELVE --offset 110592 "$dir/mbr.img" 2048 >/dev/null 2>&1
ntfs_at "$dir/mbr.img" 116736 16384 LOGICAL

out=$("$cli" info "$dir/mbr.img" --json 2>"$dir/err"); status=$?
check "info on an MBR disk exits 0" test $status -eq 0
check "info on a sound table warns of nothing" test ! -s "$dir/err"
check "MBR partitions are mmls's, logical ones included" test "$(info_rows <<<"$out")" = "$(mmls_rows "$dir/mbr.img")"
check "MBR partitions hold the volumes made there" test "$(field fileSystem <<<"$out")" = "NTFS FAT32 FAT16 FAT12 NTFS"
check "MBR partitions carry their labels" test "$(field label <<<"$out")" = "SYSTEM DATA32 SIXTEEN TWELVE LOGICAL"
check "MBR partitions carry their types" test "$(field type <<<"$out")" = "0x07 0x0c 0x06 0x01 0x07"
check "MBR partitions are numbered from 1" test "$(field index <<<"$out")" = "1 2 3 4 5"
check "info on a disk reads as no file system" grep -q '"fileSystem":"none","volume":{' <<<"$out"
out=$("$cli" info "$dir/mbr.img")
check "info lists a partition per line" grep -q '^partition 1: start 63, 32705 sectors, type 0x07, NTFS, label "SYSTEM"$' <<<"$out"

# A wiped table, and the system volume's boot sector gone as well: the search
# finds every volume, the first by its backup boot sector at its last sector.
cp "$dir/mbr.img" "$dir/wiped.img"
dd if=/dev/zero of="$dir/wiped.img" bs=512 count=1 conv=notrunc status=none
dd if=/dev/zero of="$dir/wiped.img" bs=512 seek=63 count=1 conv=notrunc status=none
"$cli" info "$dir/wiped.img" >/dev/null 2>&1; status=$?
check "a wiped disk is neither volume nor disk to info" test $status -eq 1
out=$("$cli" volumes "$dir/wiped.img" --json 2>/dev/null); status=$?
check "volumes exits 0" test $status -eq 0
check "volumes finds every volume of the wiped table" test "$(python3 -c '
import json, sys
for v in json.load(sys.stdin)["volumes"]:
    print(v["startSector"], v["fileSystem"], v["label"], v["inTable"], v["foundBy"])' <<<"$out")" = "$(printf '%s\n' \
  "63 NTFS SYSTEM False backup boot sector" "32768 FAT32 DATA32 False boot sector" \
  "75776 FAT16 SIXTEEN False boot sector" "110592 FAT12 TWELVE False boot sector" \
  "116736 NTFS LOGICAL False boot sector")"
check "the lost boot sector's backup is where the volume opens from" \
  grep -q '"startSector":63,"sectorCount":32704,"fileSystem":"NTFS","label":"SYSTEM","inTable":false,"foundBy":"backup boot sector","bytesPerSector":512,"bootSector":32767' <<<"$out"
out=$("$cli" volumes "$dir/mbr.img")
check "volumes on a sound disk names the table" grep -q '^volume at sector 110592: 4096 sectors of 512 bytes, FAT12, label "TWELVE", in the partition table, found by table$' <<<"$out"

# GPT by sgdisk, with names and types; the oracle for types is sgdisk itself.
truncate -s 64M "$dir/gpt.img"
sgdisk -n 1:2048:+8M -c 1:"EFI system" -t 1:ef00 -n 2:0:+20M -c 2:"Basic data" -t 2:0700 \
  -n 3:0:+16M -t 3:8300 "$dir/gpt.img" >/dev/null
mkfs.vfat -F 32 -n GPTDATA --offset 18432 "$dir/gpt.img" 20480 >/dev/null 2>&1
out=$("$cli" info "$dir/gpt.img" --json 2>"$dir/err"); status=$?
check "info on a GPT disk exits 0" test $status -eq 0
check "GPT partitions are mmls's" test "$(info_rows <<<"$out")" = "$(mmls_rows "$dir/gpt.img")"
check "GPT partitions carry their type GUIDs" test "$(field type <<<"$out")" = \
  "$(for n in 1 2 3; do sgdisk -i $n "$dir/gpt.img" | sed -n 's/^Partition GUID code: \([0-9A-F-]*\).*/\1/p'; done | xargs)"
check "GPT partitions carry their names" test "$(python3 -c 'import json,sys; print("|".join(p["name"] for p in json.load(sys.stdin)["partitions"]))' <<<"$out")" = "EFI system|Basic data|"
check "GPT partition 2 holds its FAT32 volume" test "$(field fileSystem <<<"$out")" = "none FAT32 none"
check "GPT scheme is named" test "$(field scheme <<<"$out")" = "gpt gpt gpt"

cp "$dir/gpt.img" "$dir/gpt-bad.img"
printf '\xff' | dd of="$dir/gpt-bad.img" bs=1 seek=$((512 + 0x28)) conv=notrunc status=none
out=$("$cli" info "$dir/gpt-bad.img" --json 2>"$dir/err"); status=$?
check "a GPT with a damaged primary header is read from its backup" test "$(info_rows <<<"$out")" = "$(mmls_rows "$dir/gpt.img")"
check "the damaged header is reported" grep -q '^Warning: the GPT header at sector 1 fails its CRC check; the backup at sector 131071 was used$' "$dir/err"
check "and listed in the JSON" grep -q '"problems":\["the GPT header at sector 1 fails its CRC check' <<<"$out"

# GPT on 4096-byte sectors (fdisk is the tool that can make one in a file).
truncate -s 64M "$dir/gpt4k.img"
printf 'g\nn\n1\n256\n4351\nn\n2\n4352\n12543\nw\n' | fdisk -b 4096 "$dir/gpt4k.img" >/dev/null 2>&1
out=$("$cli" info "$dir/gpt4k.img" --json 2>/dev/null)
check "a 4096-byte-sector GPT counts in its own sectors" grep -q '"sectorSize":4096' <<<"$out"
check "4096-byte-sector partitions are mmls's" test "$(info_rows <<<"$out")" = "$(mmls_rows -b 4096 "$dir/gpt4k.img")"

# Ctrl-C stops the search over a large source and lists what was found.
truncate -s 512G "$dir/huge.img"
dd if="$dir/mbr.img" of="$dir/huge.img" bs=1M count=96 conv=notrunc status=none
"$cli" volumes "$dir/huge.img" --json >"$dir/out" 2>"$dir/err" &
pid=$!
await_sigint_handler $pid && sleep 1
kill -INT $pid; wait $pid; status=$?
check "a stopped search exits 130" test $status -eq 130
check "a stopped search still prints its JSON" python3 -c 'import json,sys; json.load(open(sys.argv[1]))["volumes"]' "$dir/out"
check "a stopped search says so" grep -q '^Stopped: the search did not reach the end of' "$dir/err"
rm -f "$dir/huge.img"

"$cli" volumes "$dir/missing.img" >/dev/null 2>"$dir/err"; status=$?
check "volumes on a missing source exits 1" test $status -eq 1
check "and gives the system's text" grep -q 'No such file or directory' "$dir/err"
"$cli" volumes >/dev/null 2>&1; status=$?
check "volumes without SOURCE exits 2" test $status -eq 2

# Every place volumes prints opens with --offset: each volume's start, and the
# backup boot sector a lost volume was found by. A volume with 4096-byte
# sectors in an image read in 512-byte ones counts in the image's sectors,
# as info and --offset do.
truncate -s 32M "$dir/big-sectors.img"
printf 'label: dos\nstart=2048, size=40960, type=c\n' |
  sfdisk --no-reread --no-tell-kernel "$dir/big-sectors.img" >/dev/null
truncate -s 20M "$dir/part" && mkfs.vfat -F 32 -S 4096 -n FOURK "$dir/part" >/dev/null 2>&1 &&
  dd if="$dir/part" of="$dir/big-sectors.img" bs=512 seek=2048 conv=notrunc status=none && rm "$dir/part"
# A copy of a boot sector where no volume follows it opens nothing, and says so.
cp "$dir/wiped.img" "$dir/stray.img"
dd if="$dir/mbr.img" of="$dir/stray.img" bs=512 skip=116736 seek=190000 count=1 conv=notrunc status=none
for disk in big-sectors wiped; do
  places=$("$cli" volumes "$dir/$disk.img" --json --quiet | python3 -c '
import json, sys
for v in json.load(sys.stdin)["volumes"]:
    print(v["startSector"], v["fileSystem"])
    if v["foundBy"] == "backup boot sector": print(v["bootSector"], v["fileSystem"])')
  check "volumes finds the volumes of $disk.img" test -n "$places"
  while read -r sector kind; do
    out=$("$cli" info "$dir/$disk.img" --offset "$sector" --json 2>"$dir/err"); status=$?
    check "info $disk.img --offset $sector (printed by volumes) opens its $kind volume" \
      test $status -eq 0 -a "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["fileSystem"])' <<<"$out")" = "$kind"
  done <<<"$places"
done
check "the 4096-byte-sector volume is at the image's sector 2048" \
  grep -q '^volume at sector 2048: 5120 sectors of 4096 bytes, FAT32, label "FOURK"' <<<"$("$cli" volumes "$dir/big-sectors.img" --quiet)"
"$cli" scan "$dir/big-sectors.img" --offset 2048 --quiet >/dev/null 2>"$dir/err"; status=$?
check "and scans there" test $status -eq 0
"$cli" info "$dir/stray.img" --offset 190000 >/dev/null 2>"$dir/err"; status=$?
check "a stray boot sector copy exits 1" test $status -eq 1
check "and says the volume cannot be opened" \
  grep -q '^Error: the NTFS volume at sector 190000 cannot be opened: its file system is not where its boot sector says$' "$dir/err"

# image of a disk, with one volume or several, says how to choose.
for disk in mbr gpt; do
  "$cli" image "$dir/$disk.img" "$dir/$disk.qvi" --quiet >/dev/null 2>"$dir/err"; status=$?
  check "image of the $disk disk exits 2" test $status -eq 2
  check "image of the $disk disk says to choose" \
    grep -q "^Error: $dir/$disk.img is a disk; give --partition N or --offset SECTOR for one of its volumes, or --physical for the whole disk$" "$dir/err"
  check "image of the $disk disk lists its volumes" grep -q '^  partition 2: FAT32 volume at sector' "$dir/err"
  check "image of the $disk disk makes nothing" test ! -e "$dir/$disk.qvi"
done

# Partition names and volume labels reach the terminal escaped.
cp "$dir/gpt.img" "$dir/gpt-names.img"
sgdisk -c 1:"$(printf 'T\033]0;owned\007')" -c 3:"$(printf 'gpj\xe2\x80\xaeexe.txt')" "$dir/gpt-names.img" >/dev/null
out=$("$cli" info "$dir/gpt-names.img")
check "a GPT name's escape sequence is printed escaped" grep -qF 'name "T\x1B]0;owned\x07"' <<<"$out"
check "a GPT name's direction control is printed escaped" grep -qF 'name "gpj\u202Eexe.txt"' <<<"$out"
check "no control reaches the terminal" test "$(printf '%s' "$out" | tr -d -c '\033\007' | wc -c)" -eq 0 -a \
  "$(grep -c $'\u202e' <<<"$out")" -eq 0

for command in info scan list image recover types drives volumes; do
  out=$("$cli" $command --help); status=$?
  check "$command --help exits 0 with its usage" test $status -eq 0 -a -n "$(grep "^usage: retrova-cli $command" <<<"$out")"
done
out=$("$cli" --version); status=$?
check "--version prints the version" test $status -eq 0 -a -n "$(grep -E '^retrova-cli [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out")"

finish
