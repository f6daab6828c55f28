#!/usr/bin/env bash
# Builds, for one Windows target, the libraries Debian ships no MinGW build
# of: libbz2 and liblzma from Debian's source packages, GoogleTest from the
# sources the googletest package installs. They go into PREFIX, inside the
# work tree, and are built once: a second run finds them there.
# usage: scripts/build-windows-deps.sh i686|x86_64 PREFIX
set -euo pipefail
arch=$1
prefix=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64.cmake
sources=$prefix/sources
mkdir -p "$sources" "$prefix/lib" "$prefix/include"

fetch() {  # the unpacked source package $1, fetched once
  local dir
  dir=$(find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1)
  if [ -z "$dir" ]; then
    (cd "$sources" && apt-get source -qq "$1" >/dev/null 2>&1)
    dir=$(find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "apt-get source $1 failed (is there a deb-src entry?)" >&2; exit 1; }
  echo "$dir"
}

if [ ! -f "$prefix/lib/libbz2.a" ]; then
  src=$(fetch bzip2)
  objects=()
  for file in blocksort huffman crctable randtable compress decompress bzlib; do
    "$arch-w64-mingw32-gcc-posix" -O2 -D_FILE_OFFSET_BITS=64 -c "$src/$file.c" -o "$prefix/$file.o"
    objects+=("$prefix/$file.o")
  done
  "$arch-w64-mingw32-ar" rcs "$prefix/lib/libbz2.a" "${objects[@]}"
  rm -f "${objects[@]}"
  cp "$src/bzlib.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/liblzma.a" ]; then
  src=$(fetch xz-utils)
  cmake -S "$src" -B "$prefix/build-xz" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DRETROVA_WINDOWS_ARCH="$arch" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$prefix/build-xz" --target liblzma >/dev/null
  cp "$prefix/build-xz/liblzma.a" "$prefix/lib/"
  cp -r "$src/src/liblzma/api/lzma.h" "$src/src/liblzma/api/lzma" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$prefix/build-gtest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRETROVA_WINDOWS_ARCH="$arch" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$prefix/build-gtest" --target install >/dev/null
fi
