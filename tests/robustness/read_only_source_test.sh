#!/usr/bin/env bash
# Every retrova-cli command that reads a source works through a read-only view
# of it (a read-only bind mount where root may make one, else the image made
# immutable): the program never needs to open a source for writing, creates
# nothing beside it, and the image keeps its bytes and modification time.
set -u
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/skips.sh"
PATH=$PATH:/sbin:/usr/sbin
. "$here/read_only_source.sh"
. "$here/test_images.sh"
dir=$(mktemp -d)
trap 'release_view "$dir/ro"; chattr -R -i "$dir/src" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/src" "$dir/out" "$dir/work"
failures=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

files=$dir/files
make_files
make_fat "$dir/src/fat16.img" 16 40M || { echo "cannot make a FAT16 image"; exit 1; }
make_fat "$dir/src/fat32.img" 32 34M || { echo "cannot make a FAT32 image"; exit 1; }
make_ntfs "$dir/src/ntfs.img" || { echo "cannot make an NTFS image"; exit 1; }
read_only_view "$dir/src" "$dir/ro"
echo "sources read through: $protection"
[ "$protection" != none ] ||
  skip_part "neither a read-only mount nor the immutable flag is available (needs root): hashes and times alone"

run() {  # the arguments; exit 0 expected, run in an empty working folder
  (cd "$dir/work" && timeout -k 5 120 "$cli" "$@" >"$dir/out/last.out" 2>"$dir/out/last.err")
}

for kind in fat16 fat32 ntfs; do
  case " $empty_kinds " in *" $kind "*) continue ;; esac
  image="$dir/src/$kind.img" view="$dir/ro/$kind.img"
  protect_image "$image"
  before=$(fingerprint "$image")
  if [ "$protection" != none ]; then
    check "$kind: the view refuses writes" sh -c '! cat /dev/null 2>/dev/null >>"$1"' _ "$view"
  fi
  touch "$dir/out/stamp"
  check "$kind: info" run info "$view"
  check "$kind: deleted-files scan, saved" run scan "$view" --mode deleted --save-scan "$dir/out/$kind.qvs"
  check "$kind: deleted files found" grep -q '/.one/.oise.bin' "$dir/out/last.out"
  check "$kind: list of the saved scan" run list "$dir/out/$kind.qvs"
  check "$kind: format scan" run scan "$view" --mode format --all-types
  check "$kind: advanced scan" run scan "$view" --mode advanced --all-types
  check "$kind: image" run image "$view" "$dir/out/$kind.qvi"
  if ! "$cli" recover 2>&1 | grep -q "unknown command"; then
    mkdir -p "$dir/out/save-$kind"
    check "$kind: recover" run recover "$view" --to "$dir/out/save-$kind"
    check "$kind: the deleted file was written whole" \
      sh -c 'find "$1" -name "?oise.bin" -size 70000c | grep -q .' _ "$dir/out/save-$kind"
    check "$kind: recover from the saved scan" run recover "$dir/out/$kind.qvs" --to "$dir/out/save-$kind"
  fi
  check "$kind: source bytes and time unchanged" test "$(fingerprint "$image")" = "$before"
  stray=$(changed_since "$dir/out/stamp" "$dir" "$dir/out")
  check "$kind: nothing written outside the output folder" test -z "$stray"
  release_image "$image"
done

[ $failures -eq 0 ] && echo "all read-only source checks passed" || { echo "$failures failures"; exit 1; }
end_skipped
