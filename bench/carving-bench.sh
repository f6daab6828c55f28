#!/usr/bin/env bash
# Signature-search benchmark: retrova-cli's Advanced File Recovery over the
# cached 2 GiB raw image with every type of its catalogue selected, against
# PhotoRec with every type of its own on the same image, and against reading
# the image sequentially from the page cache. Prints the median wall and
# processor time of RUNS runs of each and the throughput; for both tools the
# files found at a manifest sector, those found with exactly the manifest
# size (the bytes at that sector are the original's, so these are byte-exact),
# the false finds (at no manifest sector) and their bytes; and the same
# counts by file type.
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
photorec_cmd="partition_none,blocksize,512,fileopt,everything,enable,wholespace,search"
run_photorec() { rm -rf "$work/pr"; mkdir "$work/pr"; (cd "$work" && photorec /log /d "$work/pr/out" /cmd "$image" "$photorec_cmd"); }
run_retrova() { "$cli" scan "$image" --mode advanced --all-types --quiet >"$work/retrova.txt"; }
read_image() { cat "$image" >/dev/null; }

: >"$work/cat.t"; : >"$work/retrova.t"; : >"$work/photorec.t"
for _ in $(seq "$runs"); do
  elapsed read_image >>"$work/cat.t"
  elapsed run_retrova >>"$work/retrova.t"
  elapsed run_photorec >>"$work/photorec.t"
done
column() { cut -d' ' -f"$2" "$work/$1.t" | median; }

# "sector size" of every find
awk '$1 == "file" { n = $NF; sub(/.*\//, "", n); sub(/\..*/, "", n); print n, $3 }' "$work/retrova.txt" >"$work/retrova.found"
find "$work/pr" -type f -name 'f*.*' -printf '%f %s\n' | sed -E 's/^f0*([0-9]+)[^ ]* /\1 /' >"$work/photorec.found"
# found, exact, false finds, false bytes
score() {
  awk 'NR == FNR { want[$1] = $2; next }
       ($1 in want) { found++; if (want[$1] == $2) exact++; next }
       { wrong++; wrongBytes += $2 }
       END { printf "%d %d %d %d\n", found, exact, wrong, wrongBytes }' "$manifest" "$1"
}
# per extension: files, exact for retrova, exact for photorec
by_type() {
  awk 'FILENAME ~ /manifest$/ { ext[$1] = $3; size[$1] = $2; files[$3]++; next }
       FILENAME ~ /retrova/ && ($1 in size) && size[$1] == $2 { r[ext[$1]]++ }
       FILENAME ~ /photorec/ && ($1 in size) && size[$1] == $2 { p[ext[$1]]++ }
       END { for (e in files) printf "%-6s %3d %3d %3d\n", e, files[e], r[e], p[e] }' \
      "$manifest" "$work/retrova.found" "$work/photorec.found" | sort
}

mib=$(echo "$bytes / 1048576" | bc)
rate() { echo "scale=0; $mib / $1" | bc; }
printf 'image: %s (%s MiB, %s files placed)\n' "$image" "$mib" "$(wc -l <"$manifest")"
printf '%-10s %8s %8s %8s %6s %6s %6s %12s\n' tool 'wall s' 'MiB/s' 'cpu s' found exact false 'false bytes'
for tool in cat retrova photorec; do
  wall=$(column $tool 1); cpu=$(column $tool 2)
  if [ $tool = cat ]; then counts="- - - -"; else counts=$(score "$work/$tool.found"); fi
  read -r found exact wrong wrongBytes <<<"$counts"
  printf '%-10s %8s %8s %8s %6s %6s %6s %12s\n' $tool "$wall" "$(rate "$wall")" "$cpu" "$found" "$exact" "$wrong" "$wrongBytes"
done
# The same finds, had each hidden the finds that start inside it (as the search did before):
hidden=$(sort -n "$work/retrova.found" |
  awk '{ if ($1 < end) next; end = $1 + int(($2 + 511) / 512); print }' >"$work/stepped.found"; score "$work/stepped.found")
printf 'retrova, had finds hidden what starts inside them: found %s, exact %s\n' $(cut -d' ' -f1,2 <<<"$hidden")
printf 'retrova / photorec throughput: %s wall, %s processor\n' \
  "$(echo "scale=2; $(column photorec 1) / $(column retrova 1)" | bc)" \
  "$(echo "scale=2; $(column photorec 2) / $(column retrova 2)" | bc)"
echo 'by type: extension, files placed, byte-exact retrova, byte-exact photorec'
by_type
