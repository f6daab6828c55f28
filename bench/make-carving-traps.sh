#!/usr/bin/env bash
# Makes, once, the signature-search trap image: the situations in which a
# carver that does not read a format's own length brings back too much or
# too little. Real files made by Debian tools, each laid at a sector of a
# 64 MiB raw disk of alternating random and zero-filled 1 MiB stretches and
# followed directly by another file (at the next sector, the rest of its
# last sector zero, as a file system leaves it) or by non-zero bytes (from
# the byte after its end):
# - RIFF: AVI (ffmpeg), WAVE (sox), WebP (ImageMagick);
# - MIDI (abc2midi, three tracks);
# - OLE compound documents: doc, xls, ppt (gsf createole) and a document of
#   4096-byte sectors (libgsf through its GObject binding);
# - MP3 (lame) with an ID3v1 tag, an APEv2 tag (header and footer) before the
#   ID3v1 tag, an APEv2 tag with a footer only, and ID3v2 padding;
# - MP4 and MOV (ffmpeg) whose mdat box is rewritten to the 64-bit form
#   (size 1 and a 64-bit size, in place of the 8-byte box ffmpeg reserves
#   for it), one faststart, one ending on a sector boundary (a free box pads
#   it) and followed by another MP4;
# - TIFF (ImageMagick) in both byte orders.
# Manifest: "sector size name case" per file; the files behind the traps are
# listed with the case "behind". Both are cached outside the repository; a
# second run only prints the image's path.
set -euo pipefail
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
image=$cache/carving-traps.img
manifest=$cache/carving-traps.manifest
if [ -s "$image" ] && [ -s "$manifest" ]; then echo "$image"; exit 0; fi
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
py=/usr/bin/python3  # Debian's, which has the GObject binding

picture() { convert -seed "$1" -size "$2" plasma:fractal "${@:4}" "$3"; }
video() { ffmpeg -loglevel error -f lavfi -i "testsrc=duration=$1:size=320x240:rate=25" "${@:3}" "$2"; }

# The 8-byte box ffmpeg reserves before mdat becomes the mdat's 64-bit header.
mdat64() {
  "$py" - "$1" <<'EOF'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.find(b'mdat') - 4
size = struct.unpack('>I', data[at:at + 4])[0]
assert data[at - 8:at] in (b'\0\0\0\x08free', b'\0\0\0\x08wide'), 'no reserved box before mdat'
data[at - 8:at + 8] = struct.pack('>I4sQ', 1, b'mdat', size + 8)
open(path, 'wb').write(data)
EOF
}
# A free box at the end brings the file to a whole number of sectors.
pad_to_sector() {
  local size pad
  size=$(stat -c %s "$1")
  pad=$(((512 - size % 512) % 512))
  [ "$pad" -lt 8 ] && pad=$((pad + 512))
  "$py" -c "import struct,sys; sys.stdout.buffer.write(struct.pack('>I4s', $pad, b'free') + bytes($pad - 8))" >>"$1"
}
# APEv2 items (ReplayGain, as mp3gain writes them) and the footer, with a header when $1 is "header".
ape_tag() {
  "$py" - "$1" <<'EOF'
import struct, sys
items = b''.join(struct.pack('<II', len(v), 0) + k + b'\0' + v
                 for k, v in [(b'REPLAYGAIN_TRACK_GAIN', b'-3.210000 dB'), (b'REPLAYGAIN_TRACK_PEAK', b'0.987654'),
                              (b'MP3GAIN_MINMAX', b'150,210')])
size = len(items) + 32
def part(flags): return b'APETAGEX' + struct.pack('<IIII', 2000, size, 3, flags) + bytes(8)
header = part(0xA0000000) if sys.argv[1] == "header" else b''
sys.stdout.buffer.write(header + items + part(0x80000000 if header else 0))
EOF
}
ole4k() {  # output, stream name, stream file
  "$py" - "$@" 2>/dev/null <<'EOF'
import sys, gi
gi.require_version('Gsf', '1')
from gi.repository import Gsf
ole = Gsf.OutfileMSOle.new_full(Gsf.OutputStdio.new(sys.argv[1]), 4096, 64)
for name, path in [(sys.argv[2], sys.argv[3]), ('\x05SummaryInformation', '/dev/null')]:
    child = ole.new_child(name, False)
    child.write(open(path, 'rb').read() or bytes(300))
    child.close()
ole.close()
EOF
}

# The traps
video 3 t1.avi -c:v mpeg4; video 4 t2.avi -c:v mpeg4
sox -n -r 44100 -c 2 -b 16 t1.wav synth 3 sine 440; sox -n -r 22050 -c 1 -b 16 t2.wav synth 5 sine 330
picture 1 400x300 t1.webp; picture 2 500x350 t2.webp
for i in 1 2; do
  { echo "X:$i"; echo T:Trap; echo M:4/4; echo L:1/8; echo "Q:1/4=$((100 + 20 * i))"; echo K:G
    echo V:1; for _ in $(seq $((20 * i))); do echo '|GABc dedB|dedB dedB|c2ec B2dB|c2A2 A2BA|'; done
    echo V:2; for _ in $(seq $((20 * i))); do echo '|G,2B,2 D2B,2|D2B,2 D2B,2|C2E2 B,2D2|C2A,2 A,2B,A,|'; done
  } >t$i.abc
  abc2midi t$i.abc -o t$i.mid >/dev/null
done
head -c 40000 /dev/urandom >WordDocument && head -c 3000 /dev/urandom >1Table
gsf createole t1.doc WordDocument 1Table >/dev/null 2>&1
head -c 90000 /dev/urandom >Workbook && gsf createole t1.xls Workbook >/dev/null 2>&1
head -c 30000 /dev/urandom >'PowerPoint Document' && gsf createole t1.ppt 'PowerPoint Document' >/dev/null 2>&1
head -c 60000 /dev/urandom >WordDocument && gsf createole t2.doc WordDocument >/dev/null 2>&1
head -c 50000 /dev/urandom >WordDocument && ole4k s4k.doc WordDocument WordDocument
head -c 70000 /dev/urandom >Workbook && ole4k s4k.xls Workbook Workbook
sox -n -r 44100 -c 2 -b 16 a.wav synth 4 sine 500
lame --quiet -b 128 --id3v1-only --tt One a.wav v1.mp3
lame --quiet -b 160 --add-id3v2 --tt Two --ta Trap a.wav v2v1.mp3
lame --quiet -b 128 --id3v2-only --pad-id3v2-size 3000 --tt Padded a.wav pad.mp3
lame --quiet -b 96 --id3v1-only --tt Gain a.wav g.mp3
{ head -c -128 g.mp3; ape_tag header; tail -c 128 g.mp3; } >apev1.mp3
lame --quiet -b 112 -t a.wav f.mp3 && { cat f.mp3; ape_tag footer; } >ape.mp3 && rm g.mp3 f.mp3
video 4 t1.mp4 -c:v mpeg4 && mdat64 t1.mp4
video 5 t2.mov -c:v mpeg4 && mdat64 t2.mov
video 3 t3.mp4 -c:v mpeg4 -movflags +faststart && mdat64 t3.mp4
video 3 t4.mp4 -c:v libx264 -pix_fmt yuv420p && mdat64 t4.mp4 && pad_to_sector t4.mp4
for i in 1 2; do
  picture $((10 + i)) $((300 + 40 * i))x240 le$i.tif -compress none -define tiff:endian=lsb
  picture $((20 + i)) $((300 + 40 * i))x240 be$i.tif -compress lzw -define tiff:endian=msb
done
# What lies behind them
for i in 1 2 3 4 5 6; do picture $((30 + i)) $((200 + 40 * i))x$((150 + 30 * i)) b$i.jpg -quality 80; done
picture 41 300x200 b1.png
sox -n -r 8000 -c 1 -b 16 b1.wav synth 2 sine 700
video 2 b1.mp4 -c:v mpeg4
rm -f a.wav WordDocument 1Table Workbook 'PowerPoint Document' ./*.abc

truncate -s 64M "$image.part"
for k in $(seq 0 2 63); do dd if=/dev/urandom of="$image.part" bs=1M count=1 seek="$k" conv=notrunc status=none; done
: >"$manifest.part"
sector=2048
write() {  # file, case: lays it at $sector and lists it; $sector becomes the next sector behind it
  local size
  size=$(stat -c %s "$1")
  dd if=/dev/zero of="$image.part" bs=512 seek="$sector" count=$(((size + 511) / 512)) conv=notrunc status=none
  dd if="$1" of="$image.part" bs=512 seek="$sector" conv=notrunc status=none
  echo "$sector $size $1 $2" >>"$manifest.part"
  sector=$((sector + (size + 511) / 512))
}
then_file() {  # trap, file behind it, case[, case of the file behind]
  write "$1" "$3"; write "$2" "${4:-behind}"; sector=$((sector + 1500))
}
then_data() {  # trap, case: non-zero bytes from the byte after its end
  local size
  size=$(stat -c %s "$1")
  { cat "$1"; head -c 8192 /dev/urandom | tr '\0' '\1'; } |
    dd of="$image.part" bs=512 seek="$sector" conv=notrunc status=none
  echo "$sector $size $1 $2" >>"$manifest.part"
  sector=$((sector + (size + 8192 + 511) / 512 + 1500))
}
then_file t1.avi b1.jpg avi+file; then_data t2.avi avi+data
then_file t1.wav b1.wav wav+file 'wav (behind a wav)'; then_data t2.wav wav+data
then_file t1.webp b1.png webp+file; then_data t2.webp webp+data
then_file t1.mid b2.jpg mid+file; then_data t2.mid mid+data
then_file t1.doc t1.xls doc+file 'xls (behind a doc)'; then_data t2.doc doc+data
then_file t1.ppt b3.jpg ppt+file
then_file s4k.doc b4.jpg 'doc 4096-byte sectors+file'; then_data s4k.xls 'xls 4096-byte sectors+data'
then_data v1.mp3 'mp3 ID3v1+data'; then_file v2v1.mp3 b5.jpg 'mp3 ID3v2 ID3v1+file'
then_data apev1.mp3 'mp3 APE ID3v1+data'; then_data ape.mp3 'mp3 APE footer only+data'
then_file pad.mp3 b6.jpg 'mp3 ID3v2 padding+file'
then_file t1.mp4 b2.jpg 'mp4 64-bit mdat+file'; then_data t2.mov 'mov 64-bit mdat+data'
then_file t3.mp4 b3.jpg 'mp4 faststart 64-bit mdat+file'
then_file t4.mp4 b1.mp4 'mp4 64-bit mdat, whole sectors+mp4' 'mp4 (behind an mp4)'
for i in 1 2; do then_data le$i.tif 'tif little-endian+data'; then_file be$i.tif b$((2 + i)).jpg 'tif big-endian+file'; done
mv "$image.part" "$image"
mv "$manifest.part" "$manifest"
echo "$image"
