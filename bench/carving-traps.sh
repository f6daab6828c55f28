#!/usr/bin/env bash
# Signature-search trap benchmark: retrova-cli's Advanced File Recovery and
# PhotoRec, every type of each selected, on the trap image of
# bench/make-carving-traps.sh, in the same run. Each saved file is compared
# byte for byte with the bytes the manifest puts at its sector. Prints, by
# case and by type: files placed, byte-exact retrova, byte-exact PhotoRec;
# and for each file a tool found but not exactly, the size it wrote.
#
# usage: bench/carving-traps.sh
set -euo pipefail
cd "$(dirname "$0")/.."
image=$(bench/make-carving-traps.sh)
manifest=${image%.img}.manifest
build=build-bench
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_BUILD_GUI=OFF -DRETROVA_BUILD_TESTS=OFF >/dev/null
ninja -C $build -j2 retrova-cli signature_catalogue >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/retrova" "$work/photorec"
"$build/bin/retrova-cli" recover "$image" --to "$work/retrova" --mode advanced --all-types --quiet >/dev/null
(cd "$work" && photorec /log /d "$work/photorec/out" /cmd "$image" \
  partition_none,blocksize,512,fileopt,everything,enable,wholespace,search >/dev/null 2>&1)

# "sector path" of every saved file: retrova names a find by its first
# sector, PhotoRec by its sector from the start of the image ("f" and 7 digits).
find "$work/retrova" -type f | sed -E 's|^(.*/([0-9]+)[^/]*)$|\2 \1|' >"$work/retrova.saved"
find "$work/photorec" -type f -name 'f[0-9]*' | sed -E 's|^(.*/f0*([0-9]+)[^/]*)$|\2 \1|' >"$work/photorec.saved"

# verdict per manifest file and tool: "exact", "missed" or the size written
verdict() {  # saved list, sector, size
  local path
  path=$(awk -v s="$2" '$1 == s { sub(/^[^ ]+ /, ""); print; exit }' "$1")
  if [ -z "$path" ]; then echo missed; return; fi
  if [ "$(stat -c %s "$path")" -eq "$3" ] &&
     cmp -s "$path" <(tail -c +$(($2 * 512 + 1)) "$image" | head -c "$3"); then
    echo exact
  else
    stat -c %s "$path"
  fi
}
while read -r sector size name case; do
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "${name##*.}" "$size" "$name" \
    "$(verdict "$work/retrova.saved" "$sector" "$size")" "$(verdict "$work/photorec.saved" "$sector" "$size")"
done <"$manifest" >"$work/verdicts"

table() {  # field to group by: 1 case, 2 extension
  awk -F'\t' -v key="$1" '{ k = $key; placed[k]++; if ($5 == "exact") r[k]++; if ($6 == "exact") p[k]++
         if (!(k in order)) { order[k] = ++n; name[n] = k } }
       END { for (i = 1; i <= n; i++) printf "| %s | %d | %d | %d |\n", name[i], placed[name[i]], r[name[i]], p[name[i]] }' \
      "$work/verdicts"
}
printf 'image: %s (%s files placed)\n\n' "$image" "$(wc -l <"$manifest")"
echo '| case | placed | byte-exact retrova | byte-exact PhotoRec |'
echo '|---|---|---|---|'
table 1
echo
echo '| type | placed | byte-exact retrova | byte-exact PhotoRec |'
echo '|---|---|---|---|'
table 2
echo
echo 'not exact (case, file, size placed, retrova, PhotoRec):'
awk -F'\t' '$5 != "exact" || $6 != "exact" { printf "  %s  %s  %s  %s  %s\n", $1, $4, $3, $5, $6 }' "$work/verdicts"
