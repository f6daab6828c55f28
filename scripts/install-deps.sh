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
  # The Windows build (scripts/build-windows.sh) and its tests under Wine.
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 unzip
  # The desktop application's tests under Wine: a virtual screen and a window manager.
  xvfb openbox
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# The Windows build makes libbz2 and liblzma from Debian's source packages,
# which apt-get source fetches only with a deb-src entry.
sources_added=false
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  $sudo tee /etc/apt/sources.list.d/retrova-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  sources_added=true
fi
[ ${#missing[@]} -eq 0 ] && ! $sources_added && exit 0
# On a fresh machine the system's own updater often holds the package lock
# for a while: wait for it (up to ten minutes) instead of failing at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock_wait[@]}" update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
