#!/usr/bin/env bash
# Makes, once, the signature-search benchmark image: a 2 GiB raw disk of
# alternating random and zero-filled stretches with real files of every
# recognised format at sector-aligned places, and a manifest of where each
# file lies ("sector size extension name" per line). Both are cached outside
# the repository; a second run only prints their paths.
set -euo pipefail
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
image=$cache/carving-2g.img
manifest=$cache/carving-2g.manifest
if [ -s "$image" ] && [ -s "$manifest" ]; then echo "$image"; exit 0; fi
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

picture() {  # seed, size, output, extra options...
  local seed=$1 size=$2 out=$3; shift 3
  convert -seed "$seed" -size "$size" plasma:fractal "$@" "$work/$out"
}
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do picture $i $((400 + 60 * i))x$((300 + 40 * i)) "p$i.jpg" -quality $((60 + 3 * i)); done
for i in 1 2 3 4 5 6; do picture $((20 + i)) $((200 + 80 * i))x$((150 + 50 * i)) "p$i.png"; done
for i in 1 2 3 4; do picture $((30 + i)) $((150 + 50 * i))x$((100 + 40 * i)) "p$i.gif"; done
for i in 1 2 3 4; do picture $((40 + i)) $((300 + 50 * i))x$((200 + 30 * i)) "p$i.bmp"; done
for i in 1 2 3; do
  picture $((50 + i)) $((300 + 40 * i))x240 "le$i.tif" -compress none -define tiff:endian=lsb
  picture $((60 + i)) $((300 + 40 * i))x240 "be$i.tif" -compress none -define tiff:endian=msb
done
for i in 1 2 3 4; do
  sox -n -r 44100 -c 2 -b 16 "$work/t$i.wav" synth $((2 + i)) sine $((200 + 100 * i))
  lame --quiet -b $((64 + 32 * i)) "$work/t$i.wav" "$work/bare$i.mp3"
  lame --quiet -b 128 --id3v2-only --tt "Track $i" --ta Bench "$work/t$i.wav" "$work/tag$i.mp3"
done
for i in 1 2 3; do
  src="testsrc=duration=$((3 + i)):size=320x240:rate=25"
  ffmpeg -loglevel error -f lavfi -i "$src" -c:v mpeg2video -f vob "$work/v$i.mpg"
  ffmpeg -loglevel error -f lavfi -i "$src" -c:v mpeg4 "$work/v$i.mp4"
  ffmpeg -loglevel error -f lavfi -i "$src" -c:v mpeg4 "$work/v$i.mov"
done
(cd "$work" && head -c 40000 /dev/urandom >WordDocument && gsf createole d1.doc WordDocument &&
 head -c 90000 /dev/urandom >Workbook && gsf createole d2.xls Workbook)
for i in 1 2 3; do  # MIDI: a header chunk and one track of i × 3000 bytes
  length=$((3000 * i))
  { printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk'
    printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
    printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
    head -c "$length" /dev/zero | tr '\0' '\100'
  } >"$work/m$i.mid"
done

# 32 stretches of 64 MiB: the even ones begin with 48 MiB of random bytes, the rest is zeros.
truncate -s 2G "$image.part"
for k in $(seq 0 2 31); do
  dd if=/dev/urandom of="$image.part" bs=1M count=48 seek=$((k * 64)) conv=notrunc status=none
done
files=("$work"/*.jpg "$work"/*.png "$work"/*.gif "$work"/*.bmp "$work"/*.tif "$work"/*.wav "$work"/*.mp3
       "$work"/*.mpg "$work"/*.mp4 "$work"/*.mov "$work"/*.doc "$work"/*.xls "$work"/*.mid)
step=$(((2 * 1024 * 1024 * 1024 / 512) / (${#files[@]} + 1)))
: >"$manifest.part"
i=0
for f in "${files[@]}"; do
  i=$((i + 1))
  sector=$((i * step + (i % 7) * 8 + i % 3))
  dd if="$f" of="$image.part" bs=512 seek=$sector conv=notrunc status=none
  name=${f##*/}
  echo "$sector $(stat -c %s "$f") ${name##*.} $name" >>"$manifest.part"
done
mv "$image.part" "$image"
mv "$manifest.part" "$manifest"
echo "$image"
