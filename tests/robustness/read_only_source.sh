# Sourced by the robustness tests. Gives a folder whose files the program
# under test reads through a read-only view, so any attempt to open a source
# for writing, or to create anything beside it, fails at the kernel.
#   read_only_view SRC VIEW   sets protection to "mount" (a read-only bind
#                             mount of SRC at VIEW), "immutable" (VIEW is SRC,
#                             each image to be made immutable with protect_image)
#                             or "none" (VIEW is SRC; hashes and times alone)
#   protect_image FILE / release_image FILE   immutable flag where that is the way
#   release_view VIEW         undoes the mount
protection=none

read_only_view() {
  local src=$1 view=$2
  mkdir -p "$view"
  if [ "$(id -u)" = 0 ] && mount --bind "$src" "$view" 2>/dev/null; then
    if mount -o remount,ro,bind "$view" 2>/dev/null; then
      protection=mount
      return
    fi
    umount "$view"
  fi
  rmdir "$view"
  ln -s "$src" "$view"
  local probe="$src/.probe"
  if : >"$probe" && chattr +i "$probe" 2>/dev/null; then
    chattr -i "$probe"
    protection=immutable
  fi
  rm -f "$probe"
}

protect_image() { if [ "$protection" = immutable ]; then chattr +i "$1"; fi; }
release_image() { if [ "$protection" = immutable ]; then chattr -i "$1"; fi; }
release_view() { if [ "$protection" = mount ]; then umount "$1"; fi; }

# Size, modification time and content hash of a file, for before/after checks.
fingerprint() { echo "$(stat -c %s:%Y.%y "$1"):$(sha256sum <"$1")"; }

# Files under root changed or made after the stamp file, leaving out the
# given folders (the save folder, the captured output).
changed_since() {
  local stamp=$1 root=$2; shift 2
  local prune=()
  for skip in "$@"; do prune+=(-path "$skip" -prune -o); done
  find "$root" "${prune[@]}" -newer "$stamp" ! -path "$root" -print
}
