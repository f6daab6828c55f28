#!/usr/bin/env bash
# The signature search from the command line: real files made by the standard
# tools, placed at known sectors of a raw disk image between noise and zeros,
# are found by `scan --mode advanced --all-types` under
# "Raw Data/<category>/<ext>/<sector>.<ext>" with their exact sizes, and
# `recover` writes each find with the file's own bytes. Also `types` and the
# option errors.
. "$(dirname "$0")/common.sh"
for tool in convert sox lame; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done

convert -seed 3 -size 120x80 plasma:fractal -quality 80 "$dir/a.jpg"
convert -seed 4 -size 90x60 plasma:fractal "$dir/b.png"
convert -seed 5 -size 40x30 plasma:fractal "$dir/c.gif"
convert -seed 6 -size 50x40 plasma:fractal -define tiff:endian=msb -compress none "$dir/d.tif"
sox -n -r 22050 -c 1 -b 16 "$dir/e.wav" synth 1 sine 330
lame --quiet -b 96 --id3v2-only --tt Probe "$dir/e.wav" "$dir/f.mp3"

image=$dir/disk.img
head -c $((4 * 1048576)) /dev/urandom >"$image"
truncate -s 8M "$image"            # the second half is zeros
declare -A placed=([a.jpg]=100 [b.png]=1500 [c.gif]=3000 [d.tif]=9000 [e.wav]=12000 [f.mp3]=14000)
declare -A folder=([a.jpg]=Graphics/jpg [b.png]=Graphics/png [c.gif]=Graphics/gif [d.tif]=Graphics/tif
                   [e.wav]=Audio/wav [f.mp3]=Audio/mp3)
for f in "${!placed[@]}"; do
  dd if="$dir/$f" of="$image" bs=512 seek="${placed[$f]}" conv=notrunc status=none
done
listing=$("$cli" scan "$image" --mode advanced --all-types --quiet); status=$?
check "advanced scan exits 0" test $status -eq 0
mkdir "$dir/saved"
"$cli" recover "$image" --mode advanced --all-types --to "$dir/saved" --json --quiet >"$dir/saved.json"; status=$?
check "advanced recover exits 0" test $status -eq 0
saved=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["saveFolder"])' <"$dir/saved.json")
for f in "${!placed[@]}"; do
  sector=${placed[$f]}; ext=${f##*.}; size=$(stat -c %s "$dir/$f")
  line=$(grep -F "./Raw Data/${folder[$f]}/$sector.$ext" <<<"$listing")
  check "$f found at sector $sector" test -n "$line"
  found=$(awk '{print $3}' <<<"$line")
  check "$f measured as $size bytes (got ${found:-none})" test "${found:-0}" = "$size"
  check "$f recovered with the file's bytes" cmp -s "$dir/$f" "$saved/Raw Data/${folder[$f]}/$sector.$ext"
done

out=$("$cli" types --json); status=$?
check "types --json exits 0" test $status -eq 0
check "types --json lists the mp3 entry" grep -q '"extension":"mp3","category":"Audio","typeNumber":62,"pattern":"4944"' <<<"$out"
out=$("$cli" types); status=$?
check "types prints a table" grep -q '^JPEG image' <<<"$out"
err=$("$cli" types --catalogue "$dir/missing" 2>&1); status=$?
check "missing catalogue exits 1" test $status -eq 1
check "missing catalogue is named" grep -q 'Failed to retrieve signatures information' <<<"$err"
err=$("$cli" scan "$image" --mode advanced --types xyz 2>&1); status=$?
check "unknown type exits 2" test $status -eq 2
"$cli" scan "$image" --mode advanced --file-size 5GB >/dev/null 2>&1; status=$?
check "file size above 4 GB exits 2" test $status -eq 2
out=$("$cli" scan "$image" --mode advanced --types png --file-size 2MB --quiet); status=$?
check "--types png finds only the png" test "$(grep -c '^file' <<<"$out")" = 1

finish
