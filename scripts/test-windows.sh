#!/usr/bin/env bash
# Builds the Windows programs and tests them under Wine: the 32-bit
# retrova-cli.exe and retrova.exe and their zip as they ship, then the
# engine's unit tests, the command-line end-to-end tests against the Linux
# build (build-test, made by scripts/test.sh; built here when missing) and
# the desktop application driven through its windows. Wine runs 32-bit programs only
# on a machine that runs 32-bit code; elsewhere the tests run the 64-bit
# build of the same sources. Everything stays inside the work tree.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's wall time, so a slow one shows in the CI log.
stage_start=$SECONDS
stage_done() {
  echo "test-windows: $1 took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}
scripts/install-deps.sh
if [ ! -x build-test/bin/retrova-cli ] || [ ! -x build-test/tools/make_signature_catalogue ]; then
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRETROVA_SANITIZE=ON >/dev/null
  cmake --build build-test --target retrova-cli make_signature_catalogue
fi
stage_done "the Linux build"
export RETROVA_CATALOGUE_TOOL=$PWD/build-test/tools/make_signature_catalogue
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

zip=$(scripts/build-windows.sh --arch i686 --build-dir build-windows-i686 | tail -n1)
exe=build-windows-i686/target/bin/retrova-cli.exe
# The PE header's machine field: 014c is a 32-bit x86 program.
for program in "$exe" build-windows-i686/target/bin/retrova.exe; do
  pe=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
  [ "$(od -An -tx2 -j$((pe + 4)) -N2 "$program" | tr -d ' ')" = 014c ] || { echo "$program is not a 32-bit program" >&2; exit 1; }
done
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "Signature retrova-cli.exe retrova.exe " ] || { echo "$zip holds the wrong files" >&2; exit 1; }
echo "made $zip"
stage_done "the 32-bit build and zip"

export WINEPREFIX=$PWD/build-windows-wine
arch=x86_64
if RETROVA_WINE_TIMEOUT=120 tests/windows/wine-run.sh "$exe" --version >/dev/null 2>&1; then arch=i686; fi
if [ $arch = i686 ]; then
  echo "test-windows: testing the 32-bit (i686) build under Wine"
else
  echo "test-windows: this machine runs no 32-bit code, so Wine cannot run the 32-bit program;" \
    "testing the 64-bit (x86_64) build of the same sources instead"
fi
stage_done "the Wine check"
# Unoptimised: it compiles in about half the time, and the tests' volumes are small.
scripts/build-windows.sh --arch "$arch" --tests --build-type "" --build-dir "build-windows-$arch-tests" >/dev/null
stage_done "the $arch test build"
ctest --test-dir "build-windows-$arch-tests/target" --output-on-failure
stage_done "the unit tests under Wine"
tests/windows/cli_wine_test.sh "build-windows-$arch-tests/target/bin/retrova-cli.exe" build-test/bin/retrova-cli
stage_done "the end-to-end comparison under Wine"
tests/windows/gui_wine_test.sh "build-windows-$arch-tests/target/bin" build-test/bin/retrova-cli
stage_done "the desktop application under Wine"
echo "test-windows: passed, testing the $arch build"
