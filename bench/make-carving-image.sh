#!/usr/bin/env bash
# Makes, once, the signature-search benchmark image: a 2 GiB raw disk of
# alternating random and zero-filled stretches with real files of every
# shipped type that a Debian tool writes, at sector-aligned places, every
# fifth one directly behind the file before it; and a manifest of where each
# file lies ("sector size extension name" per line). Both are cached outside
# the repository; a second run only prints their paths.
set -euo pipefail
cache=${RETROVA_BENCH_CACHE:-$HOME/.cache/retrova-bench}
image=$cache/carving-2g-all-types-v2.img  # v2: the MPEG, QuickTime, wave and MP3 variants
manifest=$cache/carving-2g-all-types-v2.manifest
if [ -s "$image" ] && [ -s "$manifest" ]; then echo "$image"; exit 0; fi
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
q() { "$@" >/dev/null 2>&1; }

picture() {  # seed, size, output, extra options...
  local seed=$1 size=$2 out=$3; shift 3
  convert -seed "$seed" -size "$size" plasma:fractal "$@" "$out"
}
video() {  # seconds, output, options...
  local seconds=$1 out=$2; shift 2
  ffmpeg -loglevel error -f lavfi -i "testsrc=duration=$seconds:size=320x240:rate=25" "$@" "$out"
}
for i in $(seq 12); do picture $i $((400 + 60 * i))x$((300 + 40 * i)) p$i.jpg -quality $((60 + 3 * i)); done
for i in 1 2 3 4 5 6; do picture $((20 + i)) $((200 + 80 * i))x$((150 + 50 * i)) p$i.png; done
for i in 1 2 3 4; do picture $((30 + i)) $((150 + 50 * i))x$((100 + 40 * i)) p$i.gif; done
for i in 1 2 3 4; do picture $((40 + i)) $((300 + 50 * i))x$((200 + 30 * i)) p$i.bmp; done
for i in 1 2 3; do
  picture $((50 + i)) $((300 + 40 * i))x240 le$i.tif -compress none -define tiff:endian=lsb
  picture $((60 + i)) $((300 + 40 * i))x240 be$i.tif -compress none -define tiff:endian=msb
done
for i in 1 2; do
  picture $((70 + i)) 400x300 p$i.webp
  picture $((72 + i)) 300x200 p$i.psd
  picture $((74 + i)) 64x64 p$i.ico -define icon:auto-resize=64,32,16
  picture $((76 + i)) 500x400 h$i.png && heif-enc -q 50 h$i.png -o p$i.heic >/dev/null && rm h$i.png
done
for i in 1 2 3 4; do
  sox -n -r 44100 -c 2 -b 16 t$i.wav synth $((2 + i)) sine $((200 + 100 * i))
  lame --quiet -b $((64 + 32 * i)) --id3v1-only --tt "Bare $i" t$i.wav bare$i.mp3
  lame --quiet -b 128 --add-id3v2 --tt "Track $i" --ta Bench t$i.wav tag$i.mp3
done
lame --quiet -b 128 --id3v2-only --pad-id3v2-size 3000 --tt Padded t1.wav padded.mp3
lame --quiet -b 128 -p --id3v1-only --tt Protected t2.wav protected.mp3
# MP3 beyond CBR with one tag: VBR with an Info frame, free format, ID3v2.4
# with a large picture (eyeD3), and two ID3v2 tags in a row.
lame --quiet -V 2 --tt Vbr t3.wav vbr.mp3
lame --quiet --freeformat -b 320 t4.wav free.mp3
picture 80 1200x900 cover.jpg -quality 95
lame --quiet -b 160 t2.wav cover.mp3 && eyeD3 -Q --to-v2.4 --add-image cover.jpg:FRONT_COVER -t Cover cover.mp3 >/dev/null
rm cover.jpg
lame --quiet -b 128 --add-id3v2 --tt Two t1.wav two.mp3
python3 -c "d = open('two.mp3', 'rb').read(); open('two.mp3', 'wb').write(b'ID3\x03\0\0\0\0\0\x0dTIT2\0\0\0\x03\0\0\0Hi' + d)"
for i in 1 2; do
  sox t$i.wav t$i.aiff; sox t$i.wav t$i.flac; sox t$i.wav t$i.ogg
  ffmpeg -loglevel error -i t$i.wav -c:a libopus a$i.opus
  ffmpeg -loglevel error -i t$i.wav -c:a aac a$i.m4a
  ffmpeg -loglevel error -i t$i.wav -c:a aac -f adts a$i.aac
done
for i in 1 2 3; do
  video $((3 + i)) v$i.mpg -c:v mpeg2video -f vob
  video $((3 + i)) v$i.mp4 -c:v mpeg4
  video $((3 + i)) v$i.mov -c:v mpeg4
done
for i in 1 2; do
  video $((2 + i)) v$i.avi -c:v mpeg4
  video $((2 + i)) v$i.mkv -c:v mpeg4
  video $((2 + i)) v$i.webm -c:v libvpx -b:v 300k
  video $((2 + i)) v$i.flv -c:v flv1
  video $((2 + i)) v$i.wmv -c:v wmv2
  video $((2 + i)) v$i.mts -c:v mpeg2video -f mpegts
  video $((2 + i)) v$i.m2ts -c:v mpeg2video -f mpegts -mpegts_m2ts_mode 1
done
# MPEG program streams: MPEG-1 with audio, DVD with AC-3, one closed by the program end code.
ffmpeg -loglevel error -f lavfi -i sine=duration=4 -f lavfi -i testsrc=duration=4:size=320x240:rate=25 \
  -c:a mp2 -c:v mpeg1video -f mpeg m1.mpg
ffmpeg -loglevel error -f lavfi -i sine=duration=3 -f lavfi -i testsrc=duration=3:size=320x240:rate=25 \
  -c:a ac3 -c:v mpeg2video -f dvd dvd.mpg
video 3 end.mpg -c:v mpeg2video -f vob && printf '\0\0\1\271' >>end.mpg
# QuickTime movies without a type box (as older writers made them: the chunk
# offsets moved with the boxes taken off), HEVC with HDR10 colour, and 3GPP2.
strip_boxes() {  # movie, boxes to take off the front, new type of the first box or -
  python3 - "$@" <<'PY'
import struct, sys
f, n, first = sys.argv[1], int(sys.argv[2]), sys.argv[3]
d = open(f, 'rb').read(); cut = 0
for _ in range(n): cut += struct.unpack('>I', d[cut:cut + 4])[0]
d = bytearray(d[cut:])
for tag, form in ((b'stco', '>I'), (b'co64', '>Q')):
    w = struct.calcsize(form); a = d.find(tag)
    while a > 0:
        for i in range(struct.unpack('>I', d[a + 8:a + 12])[0]):
            o = a + 12 + w * i; d[o:o + w] = struct.pack(form, struct.unpack(form, d[o:o + w])[0] - cut)
        a = d.find(tag, a + 4)
if first != '-': d[4:8] = first.encode()
open(f, 'wb').write(d)
PY
}
video 3 nw.mov -c:v mpeg4 && strip_boxes nw.mov 1 -
video 4 nm.mov -c:v mpeg4 && strip_boxes nm.mov 2 -
video 3 nf.mov -c:v mpeg4 && strip_boxes nf.mov 1 free
video 4 ns.mov -c:v mpeg4 && strip_boxes ns.mov 1 skip
video 3 nv.mov -c:v mpeg4 -movflags +faststart && strip_boxes nv.mov 1 -
video 3 hdr.mov -c:v libx265 -x265-params "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400" \
  -pix_fmt yuv420p10le -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -tag:v hvc1
for i in 1 2; do
  ffmpeg -loglevel error -f lavfi -i testsrc=duration=$((2 + i)):size=176x144:rate=15 -f lavfi -i sine=duration=$((2 + i)) \
    -c:v h263 -c:a aac -ar 16000 -f 3g2 v$i.3g2
done
# Wave beyond 16-bit PCM: IMA and MS ADPCM, extensible (6 channels, 24 bits), RF64,
# and one with id3 and LIST chunks appended behind the data, uncounted by the RIFF length.
ffmpeg -loglevel error -f lavfi -i sine=duration=5 -c:a adpcm_ima_wav ima.wav
ffmpeg -loglevel error -f lavfi -i sine=duration=5 -c:a adpcm_ms msadpcm.wav
sox -n -r 48000 -c 6 -b 24 ext.wav synth 2 sine 300
ffmpeg -loglevel error -f lavfi -i sine=duration=3 -rf64 always rf64.wav
sox -n -r 22050 -c 1 -b 16 tagged.wav synth 2 sine 500
python3 - <<'PY'
import struct
t = b'ID3\x04\0\0\0\0\0\x0dTIT2\0\0\0\x03\0\0\0Hi'
l = b'INFOINAM\x03\0\0\0Hi\0\0'
open('tagged.wav', 'ab').write(b'id3 ' + struct.pack('<I', len(t)) + t + b'\0' + b'LIST' + struct.pack('<I', len(l)) + l)
PY
head -c 40000 /dev/urandom >WordDocument && gsf createole d1.doc WordDocument >/dev/null 2>&1
head -c 90000 /dev/urandom >Workbook && gsf createole d2.xls Workbook >/dev/null 2>&1
head -c 30000 /dev/urandom >'PowerPoint Document' && gsf createole d3.ppt 'PowerPoint Document' >/dev/null 2>&1
for i in 1 2 3; do  # MIDI: a header chunk and one track of i × 3000 bytes
  length=$((3000 * i))
  { printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk'
    printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
    printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
    head -c "$length" /dev/zero | tr '\0' '\100'
  } >m$i.mid
done
for i in 1 2; do
  qpdf --empty e$i.pdf && seq 1 $((20000 * i)) | enscript -q -p t$i.ps
  sqlite3 d$i.sqlite "create table t(a, b); insert into t values (1, randomblob($((30000 * i))));"
  seq 1 $((5000 * i)) | awk 'BEGIN { print "{\\rtf1\\ansi" } { print "line " $1 "\\par" } END { print "}" }' >t$i.rtf
  seq 1 $((3000 * i)) | awk 'BEGIN { print "<?xml version=\"1.0\"?>"; print "<list>" } { print "<n v=\"" $1 "\"/>" } END { print "</list>" }' >t$i.xml
  seq 1 $((500 * i)) | awk 'BEGIN { print "<svg xmlns=\"http://www.w3.org/2000/svg\">" } { print "<circle r=\"" $1 "\"/>" } END { print "</svg>" }' >s$i.svg
  cp p$i.bmp in$i.bmp
  q zip -q a$i.zip in$i.bmp p$i.png; q 7z a -bd -bso0 a$i.7z in$i.bmp; gzip -k in$i.bmp; bzip2 -k in$i.bmp; xz -k in$i.bmp
  tar -cf a$i.tar in$i.bmp p$i.gif; gcab -c -z a$i.cab in$i.bmp >/dev/null; rm in$i.bmp
done
qpdf --empty u.pdf && printf '9 0 obj\n<< >>\nendobj\ntrailer\n<< >>\n%%%%EOF\n' >>u.pdf
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 9 9\nshowpage\n%%%%EOF\n' >t.eps
mkdir -p word _rels && echo '<w/>' >word/document.xml && echo '<r/>' >_rels/.rels && echo '<t/>' >'[Content_Types].xml'
zip -q -X d.docx '[Content_Types].xml' _rels/.rels word/document.xml && rm '[Content_Types].xml'
printf application/vnd.oasis.opendocument.text >mimetype && echo '<c/>' >content.xml
zip -q -X -0 o.odt mimetype && zip -q -X o.odt content.xml
cp /bin/ls ls.elf && cp /bin/cp cp.elf
rm -f t3.wav t4.wav WordDocument Workbook 'PowerPoint Document' mimetype content.xml

# 32 stretches of 64 MiB: the even ones begin with 48 MiB of random bytes, the rest is zeros.
truncate -s 2G "$image.part"
for k in $(seq 0 2 31); do
  dd if=/dev/urandom of="$image.part" bs=1M count=48 seek=$((k * 64)) conv=notrunc status=none
done
files=(*.*)
step=$(((2 * 1024 * 1024 * 1024 / 512) / (${#files[@]} + 3)))
: >"$manifest.part"
place() {  # file, sector: writes the file there and lists it in the manifest
  local size
  size=$(stat -c %s "$1")
  dd if="$1" of="$image.part" bs=512 seek="$2" conv=notrunc status=none
  next=$(($2 + (size + 511) / 512))
  echo "$2 $size ${1##*.} $1" >>"$manifest.part"
}
i=0
next=0
for f in "${files[@]}"; do
  i=$((i + 1))
  sector=$((i * step + (i % 7) * 8 + i % 3))
  [ $((i % 5)) -eq 0 ] && sector=$next  # directly behind the previous file
  place "$f" $sector
done
# Two JPEGs in two pieces, as on a fragmented card: the first piece is followed
# directly by a PNG and a JPEG, the second piece lies far away. No tool here
# rejoins the pieces; what counts is that the files behind the first piece
# are not lost inside a find that runs on to the next end marker.
for k in 1 2; do
  picture $((90 + k)) 900x700 split$k.jpg -quality 85
  cp p$k.png behind$k.png && cp p$((k + 2)).jpg behind$k.jpg
  half=$((($(stat -c %s split$k.jpg) / 2 + 511) / 512 * 512))
  sector=$(((${#files[@]} + k) * step))
  echo "$sector $(stat -c %s split$k.jpg) jpg split$k.jpg" >>"$manifest.part"
  head -c $half split$k.jpg | dd of="$image.part" bs=512 seek=$sector conv=notrunc status=none
  place behind$k.png $((sector + half / 512))
  place behind$k.jpg $next
  tail -c +$((half + 1)) split$k.jpg | dd of="$image.part" bs=512 seek=$((sector + 100000)) conv=notrunc status=none
done
mv "$image.part" "$image"
mv "$manifest.part" "$manifest"
echo "$image"
