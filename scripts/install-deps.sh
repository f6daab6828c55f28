#!/usr/bin/env bash
# Installs, from Debian's archive, every package the build, the tests and the
# benchmarks need. Does nothing for packages already present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev appstream desktop-file-utils lintian
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-image-formats-plugins libgl-dev
  libblkid-dev fonts-dejavu-core
  dosfstools mtools ntfs-3g exfatprogs exfat-fuse fuse3 libfuse3-dev gddrescue hyperfine sleuthkit testdisk python3
  fdisk gdisk bindfs fusefat
  imagemagick sox lame eyed3 ffmpeg libgsf-bin gir1.2-gsf-1 python3-gi abcmidi bc time
  zlib1g-dev libbz2-dev liblzma-dev
  libheif-examples p7zip-full zip sqlite3 xz-utils bzip2 gcab qpdf enscript
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# On a fresh machine the system's own updater often holds the package lock
# for a while: wait for it (up to ten minutes) instead of failing at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
