#!/usr/bin/env bash
# Cross-builds retrova-cli.exe and retrova.exe for Windows with MinGW-w64 and
# packs the zip to hand out: the command line, the desktop application and
# their signature catalogue, nothing else needed.
#
# usage: scripts/build-windows.sh [--arch i686|x86_64] [--tests] [--build-type TYPE] [--build-dir DIR]
#   --arch      i686 (default) makes the 32-bit program that ships; x86_64 a
#               64-bit build of the same sources (Wine on a machine that runs
#               no 32-bit code tests that one)
#   --tests     also build the engine's unit tests for Windows
#   --build-type CMake's build type (default Release, what ships; tests
#               build faster unoptimised, with an empty type)
#   --build-dir where to build (default build-windows-ARCH)
# RETROVA_CATALOGUE_TOOL may name a make_signature_catalogue built for this
# machine already; else one is built in DIR/host.
# Run scripts/install-windows-deps.sh first (as root) on a new machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=i686
tests=OFF
type=Release
build=""
while [ $# -gt 0 ]; do
  case $1 in
    --arch) arch=$2; shift 2 ;;
    --tests) tests=ON; shift ;;
    --build-type) type=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    *) echo "usage: $0 [--arch i686|x86_64] [--tests] [--build-type TYPE] [--build-dir DIR]" >&2; exit 2 ;;
  esac
done
case $arch in i686|x86_64) ;; *) echo "unknown arch $arch" >&2; exit 2 ;; esac
build=$(realpath -m "${build:-$root/build-windows-$arch}")
launcher=()
command -v ccache >/dev/null && [ "${CI:-}" != true ] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

tool=${RETROVA_CATALOGUE_TOOL:-}
if [ -z "$tool" ]; then
  cmake -S "$root" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_BUILD_GUI=OFF \
    -DRETROVA_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build/host" --target make_signature_catalogue
  tool=$build/host/tools/make_signature_catalogue
fi

"$root/scripts/build-windows-deps.sh" "$arch" "$build/deps"

cmake -S "$root" -B "$build/target" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DRETROVA_WINDOWS_ARCH="$arch" \
  -DRETROVA_WINDOWS_PREFIX="$build/deps" -DRETROVA_CATALOGUE_TOOL="$(realpath "$tool")" \
  -DRETROVA_BUILD_GUI=OFF -DRETROVA_BUILD_TESTS="$tests" "${launcher[@]}" >/dev/null
cmake --build "$build/target"

bin=$build/target/bin
"$arch-w64-mingw32-strip" "$bin/retrova-cli.exe" "$bin/retrova.exe"
version=$(sed -n 's/^project(QuorvelRetrova VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
bits=$([ "$arch" = i686 ] && echo win32 || echo win64)
zip=$build/quorvel-retrova-$version-$bits.zip
rm -f "$zip"
(cd "$bin" && zip -q -X "$zip" retrova-cli.exe retrova.exe Signature)
echo "$zip"
