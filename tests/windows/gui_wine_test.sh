#!/usr/bin/env bash
# retrova.exe under Wine on a virtual X screen (Xvfb, with openbox drawing the
# frames), driven through its windows by retrova_gui_driver.exe: Deleted File
# Recovery on a FAT32 image made by mkfs.vfat and mtools, the deleted files in
# the contents list, everything checked and saved, the saved files byte for
# byte against the originals and against retrova-cli on Linux, and a second
# start refused. A picture of every page and dialog is left in
# WINDOWS_BIN_DIR/../screenshots.
# usage: gui_wine_test.sh WINDOWS_BIN_DIR LINUX_CLI
#   WINDOWS_BIN_DIR holds retrova.exe and retrova_gui_driver.exe
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "$1")
. "$here/../cli/common.sh" "$2"
export WINEPREFIX=${WINEPREFIX:-$dir/wineprefix}
export RETROVA_WINE_TIMEOUT=${RETROVA_WINE_TIMEOUT:-240}
for tool in mkfs.vfat mcopy mdel Xvfb openbox; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done
winpath() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }

# A screen of its own, and a window manager so that frames are drawn as on Windows.
screen_pids=()
stop_screen() { for pid in "${screen_pids[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$dir"; }
trap stop_screen EXIT
number=90
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1920x1200x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
screen_pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$number" ] || skip "Xvfb did not start"
export DISPLAY=:$number
# A Wine session an earlier test left running in this prefix has no screen,
# and programs started now would join it and end at once: end it first.
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
openbox >"$dir/openbox.log" 2>&1 &
screen_pids+=($!)

# Files at the root and in a folder, some deleted again.
image=$dir/fat32.img
truncate -s 40M "$image" && mkfs.vfat -F 32 "$image" >/dev/null
printf 'first file %.0s' {1..300} >"$dir/kept.txt"
head -c 70000 /dev/urandom >"$dir/photo.jpg"
head -c 5000 /dev/urandom >"$dir/notes.bin"
mmd -i "$image" ::/docs
mcopy -i "$image" "$dir/kept.txt" ::/kept.txt
mcopy -i "$image" "$dir/photo.jpg" ::/photo.jpg
mcopy -i "$image" "$dir/notes.bin" ::/docs/notes.bin
mdel -i "$image" ::/photo.jpg ::/docs/notes.bin

pictures_to_png() {  # folder
  local picture
  for picture in "$1"/*.bmp; do
    [ -e "$picture" ] && convert "$picture" "${picture%.bmp}.png" && rm "$picture"
  done
}

# Recovers image with retrova-cli on Linux into $dir/NAME-linux, then walks
# retrova.exe through the driver, saving into $dir/NAME-saved and pictures
# into SHOTS: sets out, linux_saved and saved. MODE "format" runs Format
# Recovery with every file type.
drive() {  # image name shots [mode]
  local image=$1 name=$2 shots=$3 mode=${4:-} status
  local options=()
  [ "$mode" = format ] && options=(--mode format --all-types)
  mkdir "$dir/$name-linux" "$dir/$name-saved"
  "$cli" recover "$image" --to "$dir/$name-linux" --quiet "${options[@]}" >/dev/null 2>&1
  linux_saved=$(find "$dir/$name-linux" -mindepth 1 -maxdepth 1 -type d | head -n1)
  rm -rf "$shots" && mkdir -p "$shots"
  out=$("$here/wine-run.sh" "$bin/retrova_gui_driver.exe" "$(winpath "$bin/retrova.exe")" "$(winpath "$image")" \
    "$(winpath "$dir/$name-saved")" "$(winpath "$shots")" $mode 2>"$dir/driver.err"); status=$?
  pictures_to_png "$shots"
  echo "$out"
  cat "$dir/driver.err" >&2
  check "$name: the driver walked every step" test $status -eq 0
  check "$name: a missing folder is refused" grep -q '^refused: Please choose an existing folder' <<<"$out"
  check "$name: a second start ends at once with status 1" grep -q '^second start: ended, status 1' <<<"$out"
  check "$name: a picture of every page and dialog was taken" test "$(ls "$shots"/*.png 2>/dev/null | wc -l)" -ge 11
  saved=$(find "$dir/$name-saved" -mindepth 1 -maxdepth 1 -type d | head -n1)
  check "$name: the save holds what retrova-cli saves on Linux" diff -r "$linux_saved" "$saved"
  local files
  files=$(find "$linux_saved" -type f | wc -l)
  [ "$files" = 1 ] && files="1 file was" || files="$files files were"
  check "$name: the summary tells what was saved" grep -q "^$files saved in .*$name-saved" <<<"$out"
}

set_dpi() {
  local wine=wine
  [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
  timeout 120 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# A deleted entry has lost the first letter of its short name.
set_dpi 96
shots=$(realpath -m "$bin/../screenshots")
drive "$image" fat32 "$shots"
check "fat32: retrova-cli on Linux recovered the deleted files" test -n "$(find "$linux_saved" -iname '?hoto.jpg')"
check "fat32: the contents list shows the deleted photo as intact" grep -qi '^row: .hoto.jpg|70000|Intact' <<<"$out"
check "fat32: the contents list shows the folder of the deleted file" grep -qi '^row: docs|0|' <<<"$out"
check "fat32: the deleted photo is saved byte for byte" cmp -s "$dir/photo.jpg" "$(find "$saved" -maxdepth 1 -iname '?hoto.jpg')"
check "fat32: the deleted file in a folder is saved byte for byte" cmp -s "$dir/notes.bin" "$(find "$saved" -iname '?otes.bin')"

# The same at 144 dots per inch, for the pictures: every dialog grows with
# the system font.
set_dpi 144
drive "$image" fat32-144dpi "$shots-144dpi"
set_dpi 96

# A card quick-formatted after pictures were put on it: Format Recovery
# finds them by their contents.
card=$dir/card.img
truncate -s 64M "$card" && mkfs.vfat -F 32 "$card" >/dev/null
for n in 1 2 3; do
  convert -size 320x240 "plasma:fractal" -quality 90 "$dir/picture$n.jpg"
  mcopy -i "$card" "$dir/picture$n.jpg" "::/picture$n.jpg"
done
mkfs.vfat -F 32 "$card" >/dev/null
drive "$card" card "$shots-format" format
for n in 1 2 3; do
  found=$(find "$saved" -type f -exec cmp -s "$dir/picture$n.jpg" {} \; -print | head -n1)
  check "card: picture $n is found by its contents and saved byte for byte" test -n "$found"
done

# Stop in the progress dialog ends the search of a large card at once; the
# program goes on and closes normally.
big=$dir/big.img
truncate -s 4G "$big" && mkfs.vfat -F 32 "$big" >/dev/null
rm -rf "$shots-stop" && mkdir -p "$shots-stop"
out=$("$here/wine-run.sh" "$bin/retrova_gui_driver.exe" "$(winpath "$bin/retrova.exe")" "$(winpath "$big")" \
  "$(winpath "$dir")" "$(winpath "$shots-stop")" format-stop 2>"$dir/driver.err"); status=$?
pictures_to_png "$shots-stop"
echo "$out"
cat "$dir/driver.err" >&2
check "stop: the search was stopped and the program closed normally" test $status -eq 0
check "stop: the frame says the scan was stopped" grep -q '^stopped: The scan was stopped' <<<"$out"

# NTFS: files written through a real mount, one deleted with its folder.
if [ "$(id -u)" = 0 ] && command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null; then
  ntfs=$dir/ntfs.img
  truncate -s 16M "$ntfs" && mkntfs -F -Q -q "$ntfs" >/dev/null 2>&1
  mkdir -p "$dir/mnt"
  if ntfs-3g "$ntfs" "$dir/mnt" 2>/dev/null; then
    mkdir "$dir/mnt/gone" && head -c 50000 /dev/urandom >"$dir/gone.bin" && cp "$dir/gone.bin" "$dir/mnt/gone/file.bin"
    printf 'kept' >"$dir/mnt/kept.txt"
    sync && rm -r "$dir/mnt/gone" && umount "$dir/mnt"
    drive "$ntfs" ntfs "$shots-ntfs"
    check "ntfs: the deleted file is saved byte for byte" cmp -s "$dir/gone.bin" "$(find "$saved" -name file.bin)"
  else
    skip_part "NTFS needs a FUSE mount"
  fi
else
  skip_part "NTFS needs root, mkntfs and ntfs-3g"
fi
echo "screenshots: $shots, $shots-144dpi"
finish
