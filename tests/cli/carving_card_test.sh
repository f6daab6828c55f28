#!/usr/bin/env bash
# A memory card as people lose it: a FAT32 volume filled with real files of
# many types (written with mtools, so each lies in consecutive clusters), then
# quick-formatted, so its directories and allocation table know nothing of
# them. `recover --mode advanced --all-types` must bring every file back with
# the same bytes as the original.
. "$(dirname "$0")/common.sh"
for tool in mkfs.vfat mcopy convert sox lame ffmpeg gsf zip gzip qpdf sqlite3; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done

files=$dir/files
mkdir "$files"
convert -seed 3 -size 300x200 plasma:fractal -quality 80 "$files/a.jpg"
convert -seed 4 -size 90x60 plasma:fractal "$files/b.png"
convert -seed 6 -size 150x100 plasma:fractal -define tiff:endian=msb -compress none "$files/c.tif"
sox -n -r 22050 -c 1 -b 16 "$files/d.wav" synth 2 sine 330
lame --quiet -b 96 --add-id3v2 --tt Probe "$files/d.wav" "$files/e.mp3"
sox "$files/d.wav" "$files/f.flac"
ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=160x120:rate=10 -c:v mpeg4 "$files/g.mp4"
ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=160x120:rate=10 -c:v mpeg4 "$files/h.avi"
(cd "$files" && head -c 20000 /dev/urandom >WordDocument && gsf createole i.doc WordDocument >/dev/null 2>&1 &&
 rm WordDocument && zip -q j.zip a.jpg b.png && gzip -k c.tif && qpdf --empty k.pdf &&
 sqlite3 l.sqlite "create table t(a); insert into t values (randomblob(5000));")

image=$dir/card.img
truncate -s 64M "$image"
mkfs.vfat -F 32 -n CARD "$image" >/dev/null
for f in "$files"/*; do MTOOLS_SKIP_CHECK=1 mcopy -i "$image" "$f" "::$(basename "$f")"; done
mkfs.vfat -F 32 -n CARD "$image" >/dev/null  # the quick format: new tables, the data left where it was

out=$dir/out
mkdir "$out"
"$cli" recover "$image" --mode advanced --all-types --to "$out" >/dev/null 2>&1; status=$?
check "recover exits 0" test $status -eq 0
for f in "$files"/*; do
  size=$(stat -c %s "$f")
  same=""
  while IFS= read -r -d '' found; do
    cmp -s "$f" "$found" && { same=$found; break; }
  done < <(find "$out" -type f -size "${size}c" -print0)
  check "$(basename "$f") comes back byte for byte" test -n "$same"
done

finish
