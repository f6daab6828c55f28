# Sourced by the robustness tests: real FAT, NTFS and exFAT images with live and
# deleted files. The caller sets dir (a scratch folder) and files (where
# make_files puts the files the images hold), and sources support/skips.sh:
# where no FUSE mount can fill an NTFS or exFAT volume, it is left empty, its
# kind added to empty_kinds and the part reported skipped.
empty_kinds=""

make_files() {  # into $files
  mkdir -p "$files/docs"
  seq 1 3000 >"$files/numbers.txt"
  seq 1 20000 >"$files/docs/long list with a long name.txt"
  python3 -c 'import random,sys; r=random.Random(7); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(70000)))' \
    >"$files/docs/noise.bin"
  printf 'small\n' >"$files/docs/tiny.txt"
}

make_fat() {  # image, FAT bits, size
  truncate -s "$3" "$1" && mkfs.vfat -F "$2" "$1" >/dev/null || return 1
  mcopy -i "$1" -s "$files/numbers.txt" "$files/docs" :: &&
    mmd -i "$1" ::/gone && mcopy -i "$1" "$files/docs/noise.bin" "$files/numbers.txt" ::/gone &&
    mdeltree -i "$1" ::/gone && mdel -i "$1" ::/docs/tiny.txt
}

make_ntfs() {  # image; files and deletions only where ntfs-3g can mount it
  truncate -s 8M "$1" && mkntfs -F -Q "$1" >/dev/null 2>&1 || return 1
  mkdir -p "$dir/mnt"
  if [ -e /dev/fuse ] && ntfs-3g "$1" "$dir/mnt" 2>/dev/null; then
    cp -r "$files/." "$dir/mnt/" && mkdir "$dir/mnt/gone" && cp "$files/docs/noise.bin" "$dir/mnt/gone/"
    rm -r "$dir/mnt/gone" "$dir/mnt/docs/tiny.txt"
    umount "$dir/mnt"
  else
    skip_part "no FUSE mount here, so the NTFS image holds only its system files"
    empty_kinds="$empty_kinds ntfs"
  fi
}


make_exfat() {  # image; files and deletions only where a loop device and exfat-fuse can mount it
  truncate -s 32M "$1" && mkfs.exfat -c 4K "$1" >/dev/null 2>&1 || return 1
  mkdir -p "$dir/mnt"
  local loop=""
  if [ "$(id -u)" = 0 ] && [ -e /dev/fuse ] && command -v mount.exfat-fuse >/dev/null &&
    loop=$(losetup -f --show "$1" 2>/dev/null) && mount.exfat-fuse "$loop" "$dir/mnt" 2>/dev/null; then
    cp -r "$files/." "$dir/mnt/" && mkdir "$dir/mnt/gone" && cp "$files/docs/noise.bin" "$files/numbers.txt" "$dir/mnt/gone/"
    rm -r "$dir/mnt/gone" "$dir/mnt/docs/tiny.txt"
    umount "$dir/mnt"
  else
    skip_part "no loop device or exfat-fuse mount here, so the exFAT image holds only its tables"
    empty_kinds="$empty_kinds exfat"
  fi
  [ -n "$loop" ] && losetup -d "$loop"
  return 0
}
