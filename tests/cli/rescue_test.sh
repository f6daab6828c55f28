#!/usr/bin/env bash
# retrova-cli image from a failing disk (a FUSE file whose reads fail with EIO
# over scattered areas) against GNU ddrescue on the same disk: the same bytes
# rescued and equivalent maps; a stop with Ctrl-C and --resume give what one
# run gives, and each tool finishes what the other began; retries get back a
# sector that reads on a later try; a loop device with 4096-byte sectors is
# rescued in its own sectors; and a destination short of room is refused.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/../support/failing_disk.sh"
bin=$(dirname "$cli")
command -v ddrescue >/dev/null && command -v ddrescuelog >/dev/null || skip "gddrescue is missing"

# A FAT32 volume of 129024 sectors (a whole number of 63-sector chunks, so
# the image is exactly as long as the disk) filled with files.
truncate -s 63M "$dir/vol.img" && mkfs.vfat -F 32 "$dir/vol.img" >/dev/null
head -c 60000000 /dev/urandom >"$dir/data.bin" && mcopy -i "$dir/vol.img" "$dir/data.bin" ::DATA.BIN &&
  mdel -i "$dir/vol.img" ::DATA.BIN  # deleted, so the scan finds it
# Scattered bad areas, from a few bytes to 64 KiB, the last byte among them.
bad=(--bad 0x3000+0x10 --bad 1000000+5000 --bad 0x800000+0x10000 --bad 20000001+30000 --bad 40000000+512
     --bad 50000000+7000 --bad 50100000+1 --bad 66060287+1)
mounts=()
tmpfs=
# Only the first mount, before any check, may find FUSE missing and skip the
# suite; a later one that fails is a failure, and ends the suite.
mount_disk() {  # NAME, then failing-disk options: mounts $dir/NAME, its file is $dir/NAME/disk
  if failing_disk_start "$bin" "$dir/vol.img" "$dir/$1" "${@:2}"; then
    mounts+=("$dir/$1")
    return
  fi
  [ $((passes + failures)) -eq 0 ] && skip "no failing disk can be mounted here"
  check "the failing disk $1 mounts" false
  finish
}
trap 'for m in "${mounts[@]}"; do failing_disk_stop "$m"; done; [ -z "$tmpfs" ] || umount "$tmpfs"; rm -rf "$dir"' EXIT
same_map() { ddrescuelog -q -p "$1" "$2"; }
# The phase a map's status line names ("+" once the rescue has ended).
map_phase() { grep -v '^#' "$1" | head -1 | awk '{print $2}'; }
# ddrescue leaves a bad end of the disk out of its image; past its end it holds zeros.
full_length() { truncate -s "$(stat -c %s "$dir/vol.img")" "$1"; }

mount_disk d1 "${bad[@]}"
"$cli" image "$dir/d1/disk" "$dir/ours.qvi" 2>"$dir/err"; status=$?
check "image of a failing disk exits 0" test $status -eq 0
check "each pass is named" grep -q 'Trimming failed blocks' "$dir/err"
check "the unreadable sectors are counted" grep -q 'sectors could not be read (Input/output error)' "$dir/err"
check "the summary names the map" grep -q "areas could not be read; map: $dir/ours.qvi.map" "$dir/err"
check "ddrescuelog reads our map" sh -c 'ddrescuelog -t "$1" >/dev/null' _ "$dir/ours.qvi.map"
check "our map says the rescue ended" test "$(map_phase "$dir/ours.qvi.map")" = +
ddrescue -q "$dir/d1/disk" "$dir/dd.img" "$dir/dd.map" && full_length "$dir/dd.img"
check "ddrescue agrees on every block" same_map "$dir/dd.map" "$dir/ours.qvi.map"
check "the same bytes were rescued" cmp -s "$dir/dd.img" "$dir/ours.qvi"
check "some blocks are bad" sh -c 'ddrescuelog -l- "$1" | grep -q .' _ "$dir/ours.qvi.map"

# Scans of the image know what is missing: the deleted file lies on unread
# sectors, and says how many of its bytes are gone; recover saves it with
# zeros there and says so.
unread_of() {  # JSON on stdin: DATA.BIN's unreadBytes, and whether the totals add up
  python3 -c 'import json, sys
d = json.load(sys.stdin)
items = [i for i in d["items"] if i["name"].endswith("ATA.BIN")]  # a deleted short name loses its first letter
assert d["totals"]["unreadBytes"] == sum(i["unreadBytes"] for i in d["items"])
print(items[0]["unreadBytes"] if items else -1)'
}
scanned=$("$cli" scan "$dir/ours.qvi" --json --quiet | unread_of)
check "the scan flags the file on unread sectors" test "${scanned:-0}" -gt 0
mkdir "$dir/saved"
recovered=$("$cli" recover "$dir/ours.qvi" --to "$dir/saved" --json 2>"$dir/err" | unread_of)
check "recover counts the same unread bytes" test "${recovered:-no count}" = "${scanned:-none}"
check "recover names the file on stderr" grep -q "ATA.BIN: $scanned bytes unread" "$dir/err"
out=$("$cli" recover "$dir/ours.qvi" --to "$dir/saved" 2>/dev/null)
check "recover sums them up at the end" grep -qx "unread: 1 files, $scanned bytes written as zeros" <<<"$out"

# Stopped with Ctrl-C part way (failed reads are slow here), then resumed.
mount_disk d2 "${bad[@]}" --delay-ms 15
"$cli" image "$dir/d2/disk" "$dir/stopped.qvi" 2>"$dir/err" &
pid=$!
await_sigint_handler $pid && sleep 1
kill -INT $pid
wait $pid; status=$?
check "Ctrl-C exits 130" test $status -eq 130
check "a stopped image says how to go on" grep -q 'is kept with its map .*--resume' "$dir/err"
check "the stopped map says it had not ended" test "$(map_phase "$dir/stopped.qvi.map")" != +
cp "$dir/stopped.qvi" "$dir/theirs.qvi" && cp "$dir/stopped.qvi.map" "$dir/theirs.qvi.map"
"$cli" image "$dir/d2/disk" "$dir/stopped.qvi" --resume 2>"$dir/err"; status=$?
check "--resume exits 0" test $status -eq 0
check "resumed: the same map as one run" same_map "$dir/ours.qvi.map" "$dir/stopped.qvi.map"
check "resumed: the same image as one run" cmp -s "$dir/ours.qvi" "$dir/stopped.qvi"
ddrescue -q "$dir/d2/disk" "$dir/theirs.qvi" "$dir/theirs.qvi.map" && full_length "$dir/theirs.qvi"
check "ddrescue finishes what we began" same_map "$dir/ours.qvi.map" "$dir/theirs.qvi.map"
check "and rescues the same bytes" cmp -s "$dir/ours.qvi" "$dir/theirs.qvi"
timeout -s INT 1 ddrescue -q "$dir/d2/disk" "$dir/begun.qvi" "$dir/begun.qvi.map"
check "ddrescue was stopped part way" test "$(map_phase "$dir/begun.qvi.map")" != +
"$cli" image "$dir/d2/disk" "$dir/begun.qvi" --resume 2>"$dir/err"; status=$?
check "we finish what ddrescue began" test $status -eq 0
check "with the same map" same_map "$dir/ours.qvi.map" "$dir/begun.qvi.map"
check "and the same bytes" cmp -s "$dir/ours.qvi" "$dir/begun.qvi"

# Refusals: nothing to resume from, a map of another source, bad retries.
err=$("$cli" image "$dir/d1/disk" "$dir/none.qvi" --resume 2>&1 >/dev/null); status=$?
check "--resume without an image exits 1" test $status -eq 1
check "and says what is missing" grep -q "Cannot open $dir/none.qvi" <<<"$err"
printf '0 + 1\n0 4096 +\n' >"$dir/other.qvi.map" && cp "$dir/ours.qvi" "$dir/other.qvi"
err=$("$cli" image "$dir/d1/disk" "$dir/other.qvi" --resume 2>&1 >/dev/null); status=$?
check "a map of another source exits 1" test $status -eq 1
check "and says so" grep -q 'describes 4096 bytes, but the source holds 66060288' <<<"$err"
"$cli" image "$dir/d1/disk" "$dir/x.qvi" --retries many >/dev/null 2>&1; status=$?
check "--retries that is no number exits 2" test $status -eq 2

# A source whose name is the partial map's (OUT.qvi.map.partial): refused
# before anything is written, and never removed to make way for the map.
cp "$dir/vol.img" "$dir/card.qvi.map.partial"
err=$("$cli" image "$dir/card.qvi.map.partial" "$dir/card.qvi" 2>&1 >/dev/null); status=$?
check "a source named as the partial map exits 1" test $status -eq 1
check "and says it is the source" grep -q "card.qvi.map.partial is the source being recovered from" <<<"$err"
check "and the source is untouched" cmp -s "$dir/vol.img" "$dir/card.qvi.map.partial"
check "and no image is left" test ! -e "$dir/card.qvi" -a ! -e "$dir/card.qvi.map"

# An image cut short after its map was written: what the map calls rescued
# past the image's new end is read again, not left as zeros.
cp "$dir/ours.qvi" "$dir/cut.qvi" && cp "$dir/ours.qvi.map" "$dir/cut.qvi.map" && truncate -s 20M "$dir/cut.qvi"
"$cli" image "$dir/d1/disk" "$dir/cut.qvi" --resume --quiet; status=$?
check "resuming a cut image exits 0" test $status -eq 0
check "and its end is read again" cmp -s "$dir/ours.qvi" "$dir/cut.qvi"

# The image and map of one disk gone on with from another disk of the same
# size: refused, nothing changed.
truncate -s 63M "$dir/other.img" && mkfs.vfat -F 32 "$dir/other.img" >/dev/null
cp "$dir/ours.qvi" "$dir/mix.qvi" && cp "$dir/ours.qvi.map" "$dir/mix.qvi.map"
err=$("$cli" image "$dir/other.img" "$dir/mix.qvi" --resume 2>&1 >/dev/null); status=$?
check "resuming from another disk of the same size exits 1" test $status -eq 1
check "and says so" grep -qE "mix.qvi.map (was made from another source|and .*mix.qvi were not made from this source)" <<<"$err"
check "and leaves the image" cmp -s "$dir/ours.qvi" "$dir/mix.qvi"
check "and its map" cmp -s "$dir/ours.qvi.map" "$dir/mix.qvi.map"

# A saved scan whose source now fails every read: one message, that it could
# not be read.
mount_disk d4
"$cli" scan "$dir/d4/disk" --save-scan "$dir/d4.qvs" --quiet >/dev/null; status=$?
check "a scan of the sound disk is saved" test $status -eq 0 -a -s "$dir/d4.qvs"
failing_disk_stop "$dir/d4"
failing_disk_start "$bin" "$dir/vol.img" "$dir/d4" --bad 0+66060288 || exit 0
err=$("$cli" recover "$dir/d4.qvs" --to "$dir/saved" 2>&1 >/dev/null); status=$?
check "recovering from a source that fails every read exits 1" test $status -eq 1
check "and says it could not be read" grep -q "d4/disk could not be read (Input/output error)" <<<"$err"
check "in one message" test "$(grep -c . <<<"$err")" -eq 1

# A weak sector: unreadable for its first twelve reads, then readable.
mount_disk d3 --bad 30000000+512x12
"$cli" image "$dir/d3/disk" "$dir/weak0.qvi" --quiet; status=$?
check "without retries the weak sector is bad" sh -c 'ddrescuelog -l- "$1" | grep -qx 58593' _ "$dir/weak0.qvi.map"
"$cli" image "$dir/d3/disk" "$dir/weak.qvi" --retries 20 --quiet; status=$?
check "--retries exits 0" test $status -eq 0
check "retries read it in the end" sh -c '! ddrescuelog -l- "$1" | grep -q .' _ "$dir/weak.qvi.map"
check "and its bytes are the disk's" cmp -s "$dir/vol.img" "$dir/weak.qvi"

if [ "$(id -u)" -eq 0 ] && command -v losetup >/dev/null; then
  # Through a loop device of 4096-byte sectors: the map speaks in its sectors,
  # and a disk is read past the kernel's cache (as ddrescue -d does), so no
  # failed read-ahead takes good sectors down with the bad.
  loop=$(losetup --find --show --read-only --sector-size 4096 "$dir/d1/disk" 2>/dev/null)
  if [ -n "$loop" ]; then
    "$cli" image "$loop" "$dir/loop.qvi" --quiet; status=$?
    ddrescue -q -d -b 4096 "$loop" "$dir/loop-dd.img" "$dir/loop-dd.map" && full_length "$dir/loop-dd.img"
    losetup -d "$loop"
    check "image of a loop device exits 0" test $status -eq 0
    # ddrescue -b 4096 marks whole 4096-byte sectors bad, so agreeing with it
    # means ours did too.
    check "only the sectors touching bad bytes are bad" test "$(ddrescuelog -b 4096 -l- "$dir/loop.qvi.map" | wc -l)" -eq 33
    check "ddrescue -d -b 4096 agrees on every block" same_map "$dir/loop-dd.map" "$dir/loop.qvi.map"
    check "and on the bytes" cmp -s "$dir/loop-dd.img" "$dir/loop.qvi"
  else
    skip_part "no loop device over the failing disk"
  fi

  # A destination with less room than the source: refused, unless the person
  # says the image may be sparse (this one is mostly zeros, so it fits).
  truncate -s 64M "$dir/empty.img" && mkfs.vfat -F 32 "$dir/empty.img" >/dev/null
  mkdir -p "$dir/small"
  if mount -t tmpfs -o size=8m tmpfs "$dir/small" 2>/dev/null; then
    tmpfs=$dir/small
    err=$("$cli" image "$dir/empty.img" "$dir/small/e.qvi" 2>&1 >/dev/null); status=$?
    check "short of room exits 1" test $status -eq 1
    check "and offers --sparse-ok" grep -q 'the image needs 64.0 MB.*--sparse-ok' <<<"$err"
    check "and writes nothing" test ! -e "$dir/small/e.qvi" -a ! -e "$dir/small/e.qvi.map"
    "$cli" image "$dir/empty.img" "$dir/small/e.qvi" --sparse-ok --quiet; status=$?
    check "--sparse-ok images it anyway" test $status -eq 0
    check "to the volume's bytes" cmp -s -n "$(stat -c %s "$dir/empty.img")" "$dir/empty.img" "$dir/small/e.qvi"
  else
    skip_part "cannot mount a small tmpfs"
  fi
else
  skip_part "loop devices and mounts need root"
fi
finish
