#!/usr/bin/env bash
# Signature-search benchmark: retrova-cli's Advanced File Recovery over the
# cached 2 GiB raw image with every type selected, against PhotoRec with the
# same formats on the same image, and against reading the image sequentially
# from the page cache. Prints the median wall time of RUNS runs of each, the
# throughput, and for both tools the files found and the files found at a
# manifest sector with exactly the manifest size.
#
# usage: bench/carving-bench.sh [RUNS]     (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
image=$(bench/make-carving-image.sh)
manifest=${image%.img}.manifest
build=build-bench
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_BUILD_GUI=OFF -DRETROVA_BUILD_TESTS=OFF >/dev/null
ninja -C $build retrova-cli signature_catalogue >/dev/null
cli=$build/bin/retrova-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bytes=$(stat -c %s "$image")

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'; }
elapsed() {  # command... ; prints wall seconds, then processor seconds (user + system)
  local TIMEFORMAT='%R %U %S' line
  line=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$line"
}

cat "$image" >/dev/null  # into the page cache
photorec_types=jpg,png,gif,bmp,tif,riff,mp3,mpg,mov,doc,mid,mrw
photorec_cmd="partition_none,blocksize,512,fileopt,everything,disable"
for t in ${photorec_types//,/ }; do photorec_cmd+=",$t,enable"; done
photorec_cmd+=",wholespace,search"
run_photorec() { rm -rf "$work/pr"; mkdir "$work/pr"; (cd "$work" && photorec /log /d "$work/pr/out" /cmd "$image" "$photorec_cmd"); }
run_retrova() { "$cli" scan "$image" --mode advanced --all-types --quiet >"$work/retrova.txt"; }
read_image() { cat "$image" >/dev/null; }

: >"$work/cat.t"; : >"$work/retrova.t"; : >"$work/photorec.t"
for _ in $(seq "$runs"); do
  elapsed read_image >>"$work/cat.t"
  elapsed run_retrova >>"$work/retrova.t"
  elapsed run_photorec >>"$work/photorec.t"
done
cat_s=$(cut -d' ' -f1 "$work/cat.t" | median); retrova_s=$(cut -d' ' -f1 "$work/retrova.t" | median)
photorec_s=$(cut -d' ' -f1 "$work/photorec.t" | median)
cat_cpu=$(cut -d' ' -f2 "$work/cat.t" | median); retrova_cpu=$(cut -d' ' -f2 "$work/retrova.t" | median)
photorec_cpu=$(cut -d' ' -f2 "$work/photorec.t" | median)

# sector size pairs of what each tool found
awk '$1 == "file" { n = $NF; sub(/.*\//, "", n); sub(/\..*/, "", n); print n, $3 }' "$work/retrova.txt" >"$work/retrova.found"
find "$work/pr" -type f -name 'f*.*' -printf '%f %s\n' | sed -E 's/^f0*([0-9]+)[^ ]* /\1 /' >"$work/photorec.found"
exact() { awk 'NR == FNR { want[$1] = $2; next } ($1 in want) && want[$1] == $2 { n++ } END { print n + 0 }' "$manifest" "$1"; }

mib=$(echo "$bytes / 1048576" | bc)
rate() { echo "scale=0; $mib / $1" | bc; }
printf 'image: %s (%s MiB, %s files placed)\n' "$image" "$mib" "$(wc -l <"$manifest")"
printf '%-10s %8s s wall %6s MiB/s  %6s s processor  found %4s  exact size %4s\n' \
  cat "$cat_s" "$(rate "$cat_s")" "$cat_cpu" - - \
  retrova "$retrova_s" "$(rate "$retrova_s")" "$retrova_cpu" "$(wc -l <"$work/retrova.found")" "$(exact "$work/retrova.found")" \
  photorec "$photorec_s" "$(rate "$photorec_s")" "$photorec_cpu" "$(wc -l <"$work/photorec.found")" "$(exact "$work/photorec.found")"
printf 'retrova / photorec throughput: %s wall, %s processor\n' "$(echo "scale=2; $photorec_s / $retrova_s" | bc)" \
  "$(echo "scale=2; $photorec_cpu / $retrova_cpu" | bc)"
printf 'retrova / cat throughput: %s wall, %s processor\n' "$(echo "scale=2; $cat_s / $retrova_s" | bc)" \
  "$(echo "scale=2; $cat_cpu / $retrova_cpu" | bc)"
