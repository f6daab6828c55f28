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
# A --select pattern that is empty or malformed would quietly match nothing
# (or only itself, literally): exit 2 before anything is made.
for glob in '[' '[!' '\' '' '*.[jJ' 'x[[:bogus:]]'; do
  "$cli" recover "$fat" --to "$dir/save" --select "$glob" --quiet >/dev/null 2>"$dir/err"; status=$?
  check "--select '$glob' exits 2" test $status -eq 2
  check "--select '$glob' creates nothing" test -z "$(ls -A "$dir/save")"
  check "--select '$glob' names the pattern" grep -qF -- "--select '$glob' " "$dir/err"
done
out=$("$cli" recover "$fat" --to "$dir/save" --select '\[x]' --select '*.[jJ][pP][gG]' --json --quiet); status=$?
check "well-formed patterns, escapes and sets among them, save what they match" \
  test $status -eq 0 -a "$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["written"]["files"])' "$out")" = 1
rm -rf "$dir/save"/*

# Destinations are checked before the scan: an empty value is a usage error,
# a folder that cannot be written is refused at once, and a folder that does
# not exist yet is made, with the folders above it, for the save.
# (A scan that ran prints its tree, a recover its save folder: stdout stays empty.)
"$cli" scan "$fat" --save-scan '' >"$dir/out" 2>"$dir/err"; status=$?
check "--save-scan '' exits 2 before the scan" test $status -eq 2 -a ! -s "$dir/out"
check "--save-scan '' says what it takes" grep -q "save-scan takes the name of a new FILE.qvs, not ''" "$dir/err"
"$cli" recover "$fat" --to '' >/dev/null 2>"$dir/err"; status=$?
check "--to '' exits 2" test $status -eq 2
"$cli" recover "$fat" --to "$dir/made/deeper" --quiet >/dev/null 2>"$dir/err"; status=$?
check "recover into a folder that does not exist yet makes it" test $status -eq 0 -a -d "$dir/made/deeper"
check "and saves into it" test -n "$(find "$dir/made/deeper" -name '*HOTO1.JPG' -size 70000c)"
"$cli" recover "$fat" --to "$dir/photo.jpg/below" --quiet >/dev/null 2>"$dir/err"; status=$?
check "recover below a file exits 1" test $status -eq 1
check "recover below a file says why" grep -q "cannot save into $dir/photo.jpg/below: Not a directory" "$dir/err"
if [ "$(id -u)" = 0 ] && mkdir "$dir/ro" && mount -t tmpfs -o ro,size=1M tmpfs "$dir/ro" 2>/dev/null; then
  for target in "$dir/ro" "$dir/ro/new/deeper"; do
    "$cli" recover "$fat" --to "$target" >"$dir/out" 2>"$dir/err"; status=$?
    check "recover into read-only $target exits 1 before the scan" test $status -eq 1 -a ! -s "$dir/out"
    check "recover into read-only $target says why" grep -q "cannot save into $target: Read-only file system" "$dir/err"
  done
  "$cli" scan "$fat" --save-scan "$dir/ro/scan.qvs" >"$dir/out" 2>"$dir/err"; status=$?
  check "--save-scan into a read-only folder exits 1 before the scan" test $status -eq 1 -a ! -s "$dir/out"
  check "--save-scan into a read-only folder says why" grep -q "scan.qvs: its folder is unusable (Read-only file system)" "$dir/err"
  umount "$dir/ro"
else
  echo "skipped: read-only destinations need root and a tmpfs mount"
fi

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
check "SIGTERM during recover exits 130 (it exited $status)" test $status -eq 130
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

# Output that never reached stdout fails the command: onto a full disk, into
# a closed stream. With stdout and stderr closed, nothing meant for them is
# written into a file the command makes.
"$cli" scan "$fat" --json --quiet >/dev/full 2>"$dir/err"; status=$?
check "scan --json onto a full disk exits 1" test $status -eq 1
check "and says so" grep -q '^Error: the output could not be written to stdout: No space left on device$' "$dir/err"
"$cli" scan "$fat" --quiet >&- 2>"$dir/err"; status=$?
check "scan with stdout closed exits 1" test $status -eq 1
check "and says so" grep -q '^Error: the output could not be written to stdout: Bad file descriptor$' "$dir/err"
"$cli" types --json >/dev/full 2>/dev/null; status=$?
check "types onto a full disk exits 1" test $status -eq 1
mkdir "$dir/closed"
"$cli" recover "$fat" --to "$dir/closed" --json >&- 2>&-; status=$?
check "recover with stdout and stderr closed exits 1" test $status -eq 1
check "and the saved file holds only its own bytes" cmp -s "$dir/photo.jpg" "$(find "$dir/closed" -name '*HOTO1.JPG')"

# Names and labels from the disk: escape sequences, direction controls and a
# "/" inside a name are printed escaped, and --json keeps them exact.
names=$dir/names16.img
truncate -s 16M "$names" && mkfs.vfat -F 16 -n LABELXXXXXX "$names" >/dev/null
echo data >"$dir/small.txt"
mcopy -i "$names" "$dir/small.txt" ::slashXname.txt && mcopy -i "$names" "$dir/small.txt" ::bidiQgpj.exe
mdel -i "$names" ::slashXname.txt ::bidiQgpj.exe
python3 - "$names" <<'PATCH'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
for old, new in [(b'LABELXXXXXX', b'\x1b[2J\x1b]0;AB\x07'),
                 ('Xname.'.encode('utf-16-le'), '/name.'.encode('utf-16-le')),
                 ('bidiQ'.encode('utf-16-le'), 'bidi\u202e'.encode('utf-16-le'))]:
    assert old in data, old
    data = data.replace(old, new)
open(sys.argv[1], 'wb').write(data)
PATCH
out=$("$cli" volumes "$names" --quiet); status=$?
check "volumes prints a label's escape sequences escaped" grep -qF 'label "\x1B[2J\x1B]0;AB\x07"' <<<"$out"
check "volumes lets no escape character through" test "$(printf '%s' "$out" | tr -d -c '\033\007' | wc -c)" -eq 0
json=$("$cli" volumes "$names" --json --quiet)
check "volumes --json escapes the label's control characters" grep -qF '"label":"\u001b[2J\u001b]0;AB\u0007"' <<<"$json"
check "and keeps the label exact" python3 -c '
import json, sys
assert json.loads(sys.argv[1])["volumes"][0]["label"] == "\x1b[2J\x1b]0;AB\x07"' "$json"
out=$("$cli" scan "$names" --quiet)
check "a name holding a slash is not printed as a path" grep -qF './slash\x2Fname.txt' <<<"$out"
check "a direction control in a name is printed escaped" grep -qF './bidi\u202Egpj.exe' <<<"$out"
check "no direction control reaches the terminal" test "$(grep -c $'\u202e' <<<"$out")" -eq 0
json=$("$cli" scan "$names" --json --quiet)
check "JSON keeps those names exact" python3 -c '
import json, sys
names = {i["name"] for i in json.loads(sys.argv[1])["items"]}
assert {"slash/name.txt", "bidi\u202egpj.exe"} <= names, names' "$json"

# Every command takes --quiet and its help says so.
out=$("$cli" types --quiet); status=$?
check "types takes --quiet" test $status -eq 0 -a -n "$out"
for command in info scan list image recover types drives volumes; do
  check "$command --help lists --quiet" grep -q -- '--quiet' <<<"$("$cli" $command --help)"
done

finish
