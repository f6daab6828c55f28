#!/usr/bin/env bash
# retrova-cli image, scan --save-scan and list as a user meets them.
. "$(dirname "$0")/common.sh"

truncate -s 32M "$dir/fat16.img" && mkfs.vfat -F 16 "$dir/fat16.img" >/dev/null
head -c 70000 /dev/urandom >"$dir/photo.jpg"
mmd -i "$dir/fat16.img" ::DCIM && mcopy -i "$dir/fat16.img" "$dir/photo.jpg" ::DCIM/PHOTO1.JPG &&
  mcopy -i "$dir/fat16.img" "$dir/photo.jpg" ::DCIM/PHOTO2.JPG && mdel -i "$dir/fat16.img" ::DCIM/PHOTO1.JPG
head -c 1048576 /dev/urandom >"$dir/noise.img"
sectors=65536
chunks=$(( (sectors + 62) / 63 ))

"$cli" image "$dir/fat16.img" "$dir/copy.qvi" 2>"$dir/err"; status=$?
check "image exits 0" test $status -eq 0
check "image holds whole 63-sector chunks" test "$(stat -c %s "$dir/copy.qvi")" -eq $((chunks * 63 * 512))
check "image starts with the volume" cmp -n $((sectors * 512)) "$dir/fat16.img" "$dir/copy.qvi"
copied=$("$cli" info "$dir/copy.qvi" --json); status=$?
original=$("$cli" info "$dir/fat16.img" --json)
check "info of the image exits 0" test $status -eq 0
check "info of the image names FAT16" grep -q '"fileSystem":"FAT16"' <<<"$copied"
check "image of the image is recognised alike" \
  test "$(sed 's/"source":"[^"]*"//' <<<"$copied")" = "$(sed 's/"source":"[^"]*"//' <<<"$original")"

echo keep >"$dir/taken.qvi"
err=$("$cli" image "$dir/fat16.img" "$dir/taken.qvi" 2>&1 >/dev/null); status=$?
check "existing destination exits 1" test $status -eq 1
check "existing destination says why" grep -q 'exists already' <<<"$err"
check "existing destination untouched" test "$(cat "$dir/taken.qvi")" = keep

err=$(ulimit -f 1000; "$cli" image "$dir/fat16.img" "$dir/short.qvi" 2>&1 >/dev/null); status=$?
check "failing write exits 1" test $status -eq 1
check "failing write gives the system's text" grep -q 'File too large' <<<"$err"
check "failing write leaves no image" test ! -e "$dir/short.qvi"

"$cli" image "$dir/noise.img" "$dir/noise.qvi" >/dev/null 2>&1; status=$?
check "unrecognised source exits 1 and writes nothing" test $status -eq 1 -a ! -e "$dir/noise.qvi"
"$cli" image "$dir/fat16.img" >/dev/null 2>&1; status=$?
check "image without OUT exits 2" test $status -eq 2

(cd "$dir" && "$cli" scan fat16.img --save-scan scan.qvs --quiet >"$dir/scan.txt"); status=$?
check "scan --save-scan exits 0" test $status -eq 0
sum=$(md5sum <"$dir/fat16.img")
err=$("$cli" scan "$dir/fat16.img" --save-scan "$dir/fat16.img" --quiet 2>&1 >/dev/null); status=$?
check "saving over the source exits 1" test $status -eq 1
check "saving over the source says why" grep -q 'is the source being recovered from' <<<"$err"
check "saving over the source leaves it alone" test "$sum" = "$(md5sum <"$dir/fat16.img")"
out=$("$cli" list "$dir/scan.qvs"); status=$?
check "list exits 0" test $status -eq 0
check "list names the source by its full path" grep -qx "source: $dir/fat16.img" <<<"$out"
check "the scan found the deleted photo" grep -q 'HOTO1.JPG' "$dir/scan.txt"
check "list prints the tree the scan printed" test "$(tail -n +2 <<<"$out")" = "$(cat "$dir/scan.txt")"
out=$("$cli" list "$dir/scan.qvs" --json)
check "list --json names FAT16" grep -q '"fileSystem":"FAT16"' <<<"$out"
check "list --json holds items and totals" grep -q '"items":\[.*"totals":{' <<<"$out"
check "list --json of a source that opens lists no problems" grep -q '"problems":\[\]}$' <<<"$out"
# Gone source: the JSON still lists the tree, and says what went wrong as a
# structured problem whose message is the line on stderr.
mv "$dir/fat16.img" "$dir/moved.img"
out=$("$cli" list "$dir/scan.qvs" --json 2>"$dir/err"); status=$?
mv "$dir/moved.img" "$dir/fat16.img"
check "list --json of a gone source exits 1" test $status -eq 1
check "list --json of a gone source lists the open failure" python3 -c '
import json, sys
problems = json.loads(sys.argv[1])["problems"]
assert len(problems) == 1, problems
p = problems[0]
assert p["kind"] == "sourceOpenFailed" and p["path"] == sys.argv[2], p
assert p["error"] == 2 and p["blockDevice"] is False, p
assert "Error: " + p["message"] == open(sys.argv[3]).read().rstrip("\n"), p
' "$out" "$dir/fat16.img" "$dir/err"

# A carved tree from a whole-disk image: locations are kept, and the disk reopens as physical.
if command -v convert >/dev/null; then
  convert -seed 3 -size 120x80 plasma:fractal -quality 80 "$dir/a.jpg"
  truncate -s 4M "$dir/disk.img"
  dd if="$dir/a.jpg" of="$dir/disk.img" bs=512 seek=100 conv=notrunc status=none
  "$cli" scan "$dir/disk.img" --mode advanced --all-types --save-scan "$dir/carved.qvs" --quiet >"$dir/carved.txt"
  check "advanced scan --save-scan exits 0" test $? -eq 0
  out=$("$cli" list "$dir/carved.qvs" 2>"$dir/err")
  check "list of a carved scan prints the tree the scan printed" test "$(tail -n +2 <<<"$out")" = "$(cat "$dir/carved.txt")"
  check "list of a carved scan reopens the disk without complaint" test ! -s "$dir/err"
  out=$("$cli" list "$dir/carved.qvs" --json)
  check "list --json of a carved scan has no file system" grep -q '"fileSystem":"none"' <<<"$out"
  check "list --json keeps the carved file's location" grep -q '"locations":\[{"firstSector":100,"attributeOffset":0}\]' <<<"$out"
else
  skip_part "carved scan (ImageMagick's convert is not installed)"
fi

err=$("$cli" list "$dir/noise.img" 2>&1 >/dev/null); status=$?
check "list of another file exits 1" test $status -eq 1
check "list of another file says so" grep -q 'Scan Information file is not valid or corrupted.' <<<"$err"
head -c 100 "$dir/scan.qvs" >"$dir/cut.qvs"
"$cli" list "$dir/cut.qvs" >/dev/null 2>&1; status=$?
check "list of a cut file exits 1" test $status -eq 1
"$cli" list >/dev/null 2>&1; status=$?
check "list without FILE exits 2" test $status -eq 2

finish
