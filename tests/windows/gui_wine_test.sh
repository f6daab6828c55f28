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
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
screen_pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$number" ] || skip "Xvfb did not start"
export DISPLAY=:$number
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

# A deleted entry has lost the first letter of its short name.
mkdir "$dir/linux"
"$cli" recover "$image" --to "$dir/linux" --quiet >/dev/null 2>&1
linux_saved=$(find "$dir/linux" -mindepth 1 -maxdepth 1 -type d | head -n1)
check "retrova-cli on Linux recovered the deleted files" test -n "$(find "$linux_saved" -iname '?hoto.jpg')"

mkdir "$dir/saved"
shots=$(realpath -m "$bin/../screenshots")
rm -rf "$shots" && mkdir -p "$shots"
out=$("$here/wine-run.sh" "$bin/retrova_gui_driver.exe" "$(winpath "$bin/retrova.exe")" "$(winpath "$image")" \
  "$(winpath "$dir/saved")" "$(winpath "$shots")" 2>"$dir/driver.err"); status=$?
for picture in "$shots"/*.bmp; do
  [ -e "$picture" ] && convert "$picture" "${picture%.bmp}.png" && rm "$picture"
done
echo "$out"
cat "$dir/driver.err" >&2
check "the driver walked every step" test $status -eq 0
check "the contents list shows the deleted photo as intact" grep -qi '^row: .hoto.jpg|70000|Intact' <<<"$out"
check "the contents list shows the folder of the deleted file" grep -qi '^row: docs|0|' <<<"$out"
check "a missing folder is refused" grep -q '^refused: Please choose an existing folder' <<<"$out"
check "the summary tells what was saved" grep -q '^2 files were saved in .*saved' <<<"$out"
check "a second start ends at once with status 1" grep -q '^second start: ended, status 1' <<<"$out"
saved=$(find "$dir/saved" -mindepth 1 -maxdepth 1 -type d | head -n1)
photo=$(find "$saved" -maxdepth 1 -iname '?hoto.jpg' | head -n1)
notes=$(find "$saved" -iname '?otes.bin' | head -n1)
check "the deleted photo is saved byte for byte" cmp -s "$dir/photo.jpg" "$photo"
check "the deleted file in a folder is saved byte for byte" cmp -s "$dir/notes.bin" "$notes"
check "the save holds what retrova-cli saves on Linux" diff -r "$linux_saved" "$saved"
check "a picture of every page and dialog was taken" test "$(ls "$shots"/*.png 2>/dev/null | wc -l)" -ge 11
echo "screenshots: $shots"
finish
