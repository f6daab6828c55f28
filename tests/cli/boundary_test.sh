#!/usr/bin/env bash
# The command line at its edges: bad option values end it before anything is
# made, existing files are never written over, failures never exit 0, a source
# that is not a file or disk is refused at once, SIGTERM and SIGHUP stop it as
# Ctrl-C does, names from the disk reach the terminal escaped, and errors say
# what is wrong in plain words.
. "$(dirname "$0")/common.sh"

fat=$dir/fat16.img
truncate -s 32M "$fat" && mkfs.vfat -F 16 "$fat" >/dev/null
head -c 70000 /dev/urandom >"$dir/photo.jpg"
mcopy -i "$fat" "$dir/photo.jpg" ::PHOTO1.JPG && mdel -i "$fat" ::PHOTO1.JPG
mkdir "$dir/save"

# Bad values: exit 2, and the save folder stays empty.
for bad in "--mode format --file-size 0" "--mode format --file-size 5GB" "--mode format --types zzz" \
           "--mode advanced --file-size 12XB" "--mode sideways"; do
  # shellcheck disable=SC2086
  "$cli" recover "$fat" --to "$dir/save" $bad --quiet >/dev/null 2>"$dir/err"; status=$?
  check "recover $bad exits 2" test $status -eq 2
  check "recover $bad creates nothing" test -z "$(ls -A "$dir/save")"
  check "recover $bad says why" test -s "$dir/err"
done
"$cli" recover "$fat" --to "$dir/nowhere" --quiet >/dev/null 2>"$dir/err"; status=$?
check "recover into a missing folder exits 1" test $status -eq 1
check "recover into a missing folder says so" grep -q "cannot save into $dir/nowhere: No such file or directory" "$dir/err"

# --save-scan never replaces a file; an image path that is a folder is said so.
echo keep >"$dir/taken.qvs"
"$cli" scan "$fat" --save-scan "$dir/taken.qvs" --quiet >/dev/null 2>"$dir/err"; status=$?
check "--save-scan onto an existing file exits 1" test $status -eq 1
check "--save-scan onto an existing file says so" grep -q "taken.qvs exists already" "$dir/err"
check "--save-scan leaves the existing file alone" test "$(cat "$dir/taken.qvs")" = keep
"$cli" image "$fat" "$dir/save" --quiet 2>"$dir/err"; status=$?
check "image onto a folder exits 1" test $status -eq 1
check "image onto a folder says it is a folder" grep -q "save is a folder" "$dir/err"

# A crash during an earlier save left our own partial file: it is replaced.
# A partial file that is not ours is left alone, and the save fails.
"$cli" scan "$fat" --save-scan "$dir/first.qvs" --quiet >/dev/null
head -c 5000 "$dir/first.qvs" >"$dir/again.qvs.partial"
"$cli" scan "$fat" --save-scan "$dir/again.qvs" --quiet >/dev/null 2>"$dir/err"; status=$?
check "a stale partial file of ours is replaced" test $status -eq 0 -a -s "$dir/again.qvs" -a ! -e "$dir/again.qvs.partial"
: >"$dir/empty.qvs.partial"
"$cli" scan "$fat" --save-scan "$dir/empty.qvs" --quiet >/dev/null 2>&1; status=$?
check "an empty partial file of ours is replaced" test $status -eq 0 -a -s "$dir/empty.qvs"
echo "someone else's" >"$dir/other.qvs.partial"
"$cli" scan "$fat" --save-scan "$dir/other.qvs" --quiet >/dev/null 2>&1; status=$?
check "a partial file that is not ours fails the save" test $status -eq 1 -a ! -e "$dir/other.qvs"
check "a partial file that is not ours is kept" test "$(cat "$dir/other.qvs.partial")" = "someone else's"

# list of a scan whose source is gone: the tree, an error, exit 1.
cp "$fat" "$dir/gone.img"
"$cli" scan "$dir/gone.img" --save-scan "$dir/gone.qvs" --quiet >/dev/null
rm "$dir/gone.img"
out=$("$cli" list "$dir/gone.qvs" 2>"$dir/err"); status=$?
check "list with its source missing exits 1" test $status -eq 1
check "list with its source missing says which" grep -q "Cannot open $dir/gone.img: No such file or directory" "$dir/err"
check "list with its source missing still prints the tree" grep -q 'HOTO1.JPG' <<<"$out"

# Neither a file nor a disk: refused at once, never waited on.
mkfifo "$dir/fifo"
for command in "info" "scan" "image"; do
  extra=(); [ "$command" = image ] && extra=("$dir/fifo.qvi")
  timeout -k 5 20 "$cli" $command "$dir/fifo" "${extra[@]}" --quiet >/dev/null 2>"$dir/err"; status=$?
  check "$command of a FIFO exits 1 at once" test $status -eq 1
  check "$command of a FIFO says what is wrong" grep -q "not a disk, a partition or an image file" "$dir/err"
done
timeout -k 5 20 "$cli" info /dev/zero >/dev/null 2>"$dir/err"; status=$?
check "a character device is refused" test $status -eq 1
# As nobody, from a copy in /tmp: the build folder may lie where nobody may not enter.
as_nobody=$(mktemp -d /tmp/retrova-XXXXXX) && chmod 755 "$as_nobody" && cp "$cli" "$as_nobody/"
if [ "$(id -u)" = 0 ] && su nobody -s /bin/sh -c "test -x \"$as_nobody/${cli##*/}\""; then
  su nobody -s /bin/sh -c "\"$as_nobody/${cli##*/}\" info \"$fat\"" >/dev/null 2>"$dir/err"
  check "an unreadable image is said so" grep -q "Cannot open $fat: Permission denied" "$dir/err"
  check "an unreadable image gets no advice about disks" test "$(grep -c administrator "$dir/err")" -eq 0
else
  skip_part "an unreadable image needs root, to run the program as nobody"
fi
rm -rf "$as_nobody"

# SIGTERM and SIGHUP stop a command as Ctrl-C does. Once its output has
# begun, the process is held still, sent the signal and let go: it must end
# the file it is making cleanly.
stop_with() {  # signal, a shell test for "writing has begun", then the command; sets $status
  local signal=$1 begun=$2; shift 2
  "$cli" "$@" --quiet >/dev/null 2>&1 &
  local pid=$! tries=0
  until eval "$begun" || [ $tries -ge 400 ]; do sleep 0.05; tries=$((tries + 1)); done
  kill -STOP $pid; kill -"$signal" $pid; kill -CONT $pid
  wait $pid; status=$?
}
big=$dir/big.img
truncate -s 4G "$big" && mkfs.vfat -F 32 "$big" >/dev/null
for signal in TERM HUP; do
  stop_with $signal 'test -s "$dir/big-$signal.qvi"' image "$big" "$dir/big-$signal.qvi"
  check "SIGTERM/SIGHUP ($signal) during image exits 130" test $status -eq 130
  # The partial image stays to be gone on with; its map says the imaging did not end.
  check "SIGTERM/SIGHUP ($signal) during image marks the partial image by its map" \
    test "$(grep -v '^#' "$dir/big-$signal.qvi.map" | head -1 | awk '{print $2}')" = "?"
done
head -c 150000000 /dev/zero | tr '\0' 'x' >"$dir/large.bin"
mcopy -i "$big" "$dir/large.bin" ::LARGE.BIN && mdel -i "$big" ::LARGE.BIN
mkdir "$dir/term"
stop_with TERM 'find "$dir/term" -type f | grep -q .' recover "$big" --to "$dir/term"
check "SIGTERM during recover exits 130" test $status -eq 130
check "SIGTERM during recover leaves no cut-off file" \
  sh -c '! find "$1" -type f ! -size 150000000c | grep -q .' _ "$dir/term"
rm -f "$big" "$dir/large.bin"; rm -rf "$dir/term"

# Names from the disk: a NUL, an escape sequence and a line end inside names
# are printed escaped, and the listing goes on to its totals line.
if [ "$(id -u)" = 0 ] && [ -e /dev/fuse ] && command -v ntfs-3g >/dev/null; then
  ntfs=$dir/names.img
  truncate -s 16M "$ntfs" && mkntfs -F -Q -q "$ntfs" 2>/dev/null
  mkdir "$dir/mnt" && ntfs-3g "$ntfs" "$dir/mnt"
  for name in "nulXname" $'esc\e[31mred' $'two\nlines' 'back\slash'; do echo data >"$dir/mnt/$name"; done
  rm "$dir/mnt/"*; umount "$dir/mnt"
  # NTFS keeps a name's length beside it, so a NUL inside one is possible on disk.
  python3 - "$ntfs" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data = data.replace('nulXname'.encode('utf-16-le'), 'nul\0name'.encode('utf-16-le'))
open(sys.argv[1], 'wb').write(data)
EOF
  out=$("$cli" scan "$ntfs" --quiet); status=$?
  check "scan with hostile names exits 0" test $status -eq 0
  check "a NUL in a name is printed escaped" grep -qF './nul\x00name' <<<"$out"
  check "an escape sequence is printed escaped" grep -qF './esc\x1B[31mred' <<<"$out"
  check "a line end in a name is printed escaped" grep -qF './two\x0Alines' <<<"$out"
  check "a backslash is doubled" grep -qF './back\\slash' <<<"$out"
  check "no raw escape character reaches the terminal" test "$(printf '%s' "$out" | tr -d -c '\033' | wc -c)" -eq 0
  check "the totals line follows" test "$(tail -n 1 <<<"$out" | grep -c 'files, .* folders, .* bytes$')" -eq 1
  json=$("$cli" scan "$ntfs" --json --quiet)
  check "JSON keeps the names exactly" python3 -c '
import json, sys
names = {i["name"] for i in json.loads(sys.argv[1])["items"]}
assert {"nul\0name", "esc\x1b[31mred", "two\nlines", "back\\slash"} <= names, names' "$json"
else
  skip_part "names with control characters need root, FUSE and ntfs-3g"
fi

finish
