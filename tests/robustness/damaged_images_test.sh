#!/usr/bin/env bash
# retrova-cli over real FAT16, FAT32, NTFS and exFAT images whose metadata was
# damaged at random (fixed seeds): every scan, and every recovery where the
# command exists, ends within a time bound without a crash or a sanitizer
# report, answers 0 or 1, prints valid JSON when it answers 0, writes nothing
# outside its save folder, and leaves the damaged source exactly as it was.
# The sources are read through a read-only view (see read_only_source.sh).
set -u
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/skips.sh"
PATH=$PATH:/sbin:/usr/sbin
. "$here/read_only_source.sh"
. "$here/test_images.sh"
variants=${RETROVA_DAMAGE_VARIANTS:-4}
bound=60  # seconds any one run may take, even under the sanitizers
dir=$(mktemp -d)
trap 'release_view "$dir/ro"; chattr -R -i "$dir/src" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/src" "$dir/pristine" "$dir/out" "$dir/work" "$dir/save"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:exitcode=87"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Byte ranges of the metadata: the boot area, FATs and first directories of
# FAT; the boot sector, the first 64 records of the table and its mirror on
# NTFS; the main boot region (so the backup is tried), the FAT and the heap's
# first clusters (bitmap, up-case table, root and the folders) on exFAT.
metadata_ranges() {
  "$cli" info "$1" --json | python3 -c '
import json, sys
v = json.load(sys.stdin)["volume"]
b = v["bytesPerSector"]
if sys.argv[1].startswith("fat"):
    print("0:%d" % (v["dataSector"] * b + 65536))
elif sys.argv[1] == "exfat":
    fat, heap = v["fat1Sector"] * b, v["dataSector"] * b
    print("0:%d %d:%d %d:%d" % (12 * b, fat, fat + v["sectorsPerFat"] * b, heap, heap + 262144))
else:
    c = v["sectorsPerCluster"] * b
    table, mirror = v["mftCluster"] * c, v["mftMirrorCluster"] * c
    print("0:512 %d:%d %d:%d" % (table, table + 65536, mirror, mirror + 4096))
' "$2"
}

recover_exists() { ! "$cli" recover 2>&1 | grep -q "unknown command"; }

# One run of the program on the damaged view; checks everything but the source.
run_bounded() {  # name, then the arguments
  local name=$1; shift
  local started=$SECONDS
  (cd "$dir/work" && timeout -k 5 "$bound" "$cli" "$@" --json >"$dir/out/$name.json" 2>"$dir/out/$name.err")
  local status=$?
  if [ $status -ne 0 ] && [ $status -ne 1 ]; then
    fail "$name: exit $status after $((SECONDS - started)) s"; tail -5 "$dir/out/$name.err"; return
  fi
  if grep -q 'Sanitizer\|runtime error' "$dir/out/$name.err"; then fail "$name: sanitizer report"; return; fi
  if [ $status -eq 0 ] && ! python3 -m json.tool "$dir/out/$name.json" >/dev/null 2>&1; then
    fail "$name: exit 0 without valid JSON"
  fi
}

damage_and_run() {  # kind, variant number
  local kind=$1 n=$2 name="$1-$2" image="$dir/src/$1-$2.img"
  cp "$dir/pristine/$kind.img" "$image"
  python3 "$here/flip_bytes.py" "$image" "$((n * 7919 + ${#kind}))" $((4 + n % 24)) ${ranges[$kind]} ||
    { fail "$name: cannot damage the image"; return; }
  protect_image "$image"
  local before; before=$(fingerprint "$image")
  touch "$dir/out/stamp-$name"
  run_bounded "$name-deleted" scan "$dir/ro/$name.img" --mode deleted
  if [ $((n % 3)) -eq 0 ]; then run_bounded "$name-format" scan "$dir/ro/$name.img" --mode format --all-types; fi
  if [ "$can_recover" = yes ]; then
    mkdir -p "$dir/save/$name"
    run_bounded "$name-recover" recover "$dir/ro/$name.img" --to "$dir/save/$name"
  fi
  [ "$(fingerprint "$image")" = "$before" ] || fail "$name: the source changed"
  local stray; stray=$(changed_since "$dir/out/stamp-$name" "$dir" "$dir/out" "$dir/save")
  [ -z "$stray" ] || fail "$name: wrote outside its save folder: $stray"
  release_image "$image"
  rm -f "$image"
  rm -rf "$dir/save/$name"
}

files=$dir/files
make_files
make_fat "$dir/pristine/fat16.img" 16 40M || { echo "cannot make a FAT16 image"; exit 1; }
make_fat "$dir/pristine/fat32.img" 32 34M || { echo "cannot make a FAT32 image"; exit 1; }
make_ntfs "$dir/pristine/ntfs.img" || { echo "cannot make an NTFS image"; exit 1; }
make_exfat "$dir/pristine/exfat.img" || { echo "cannot make an exFAT image"; exit 1; }
declare -A ranges
for kind in fat16 fat32 ntfs exfat; do
  ranges[$kind]=$(metadata_ranges "$dir/pristine/$kind.img" "$kind")
  [ -n "${ranges[$kind]}" ] || { echo "cannot read the layout of the $kind image"; exit 1; }
  echo "$kind metadata damaged in bytes ${ranges[$kind]}"
done
read_only_view "$dir/src" "$dir/ro"
echo "sources read through: $protection"
can_recover=no
if recover_exists; then can_recover=yes; else echo "note: this build has no recover command; scans only"; fi

for kind in fat16 fat32 ntfs exfat; do
  for n in $(seq 1 "$variants"); do damage_and_run "$kind" "$n"; done
  echo "$kind: $variants damaged variants done"
done

[ $failures -eq 0 ] && echo "all damaged images passed" || { echo "$failures failures"; exit 1; }
end_skipped
