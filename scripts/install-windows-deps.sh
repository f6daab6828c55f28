#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its tests under Wine need: the
# MinGW-w64 cross compiler, zlib built for it, Wine with its 32-bit half, and
# the source packages of bzip2, xz-utils and googletest, which Debian does not
# ship built for the target (scripts/build-windows.sh builds them).
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
lock_wait=(-o DPkg::Lock::Timeout=600)
update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  update=1
fi
# apt-get source needs deb-src entries for the archive the machine uses.
sources=/etc/apt/sources.list.d/retrova-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  $sudo tee "$sources" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  update=1
fi
packages=(g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine32 dpkg-dev zip unzip dosfstools mtools ntfs-3g exfatprogs fdisk gdisk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$update" -eq 1 ]; then
  $sudo apt-get "${lock_wait[@]}" update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
