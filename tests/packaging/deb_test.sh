#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack and checks it: the
# files a desktop program brings (programs, catalogue, tips, help, desktop
# entry, icon, AppStream description, manual page) and nothing else, a
# Depends line that names the package of every library the programs load,
# and programs that find their data where the package puts it.
#
# usage: deb_test.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/../support/skips.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The package owning a library file, by its path as the loader finds it
# (with or without /usr in front, as merged /usr systems record it).
owner_of() {
  local candidate owner
  for candidate in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr$1"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1)
    [ -n "$owner" ] && { echo "$owner"; return 0; }
  done
  return 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps readelf; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

# Uncompressed: the test checks the package, not xz's speed on sanitizer builds.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=none >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
mapfile -t debs < <(find "$work/out" -maxdepth 1 -name '*.deb')
[ "${#debs[@]}" -eq 1 ] || fail "expected one package, found ${#debs[@]}"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = quorvel-retrova ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.1 ] || fail "version $(dpkg-deb -f "$deb" Version)"

# Contents: exactly these files.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/files"
{
  printf '%s\n' usr/bin/retrova usr/bin/retrova-cli \
    usr/share/quorvel-retrova/Signature usr/share/quorvel-retrova/stips.txt \
    usr/share/applications/retrova.desktop usr/share/icons/hicolor/scalable/apps/retrova.svg \
    usr/share/metainfo/com.quorvel.retrova.metainfo.xml usr/share/man/man1/retrova-cli.1.gz \
    usr/share/man/man1/retrova.1.gz usr/share/doc/quorvel-retrova/copyright usr/share/doc/quorvel-retrova/changelog.gz
  for page in "$(dirname "$0")"/../../resources/help/*; do echo "usr/share/quorvel-retrova/help/$(basename "$page")"; done
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package holds other files than expected"

# Dependencies: every library a program loads belongs to a package named in
# Depends (so they come from the binaries, as dpkg-shlibdeps finds them).
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
dpkg-deb -x "$deb" "$work/root"
for program in retrova retrova-cli; do
  binary="$work/root/usr/bin/$program"
  for library in $(readelf -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # ldd prints "lib.so => /path (address)", but the loader as "/path/ld.so (address)".
    path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib && $2 == "=>" {print $3}
      $1 ~ /^\// && $2 != "=>" && split($1, part, "/") && part[length(part)] == lib {print $1}')
    [ -n "$path" ] || fail "$program: the loader does not find $library"
    owner=$(owner_of "$path") || fail "no package owns $path"
    tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qxF "$owner" ||
      fail "$program loads $library of $owner, which Depends does not name"
  done
done
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks the Qt widgets library"
# The preview's TIFF and WebP pictures need Qt's extra image plugins.
grep -qw 'qt6-image-formats-plugins' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks qt6-image-formats-plugins"

# Installed layout: the command line finds the catalogue beside it in share/.
"$work/root/usr/bin/retrova-cli" types >"$work/types" 2>&1 || { cat "$work/types" >&2; fail "retrova-cli types from the package"; }
grep -q 'jpg' "$work/types" || fail "retrova-cli types lists no JPEG from the packaged catalogue"

# The desktop files are valid and the manual page reads.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.quorvel.retrova.metainfo.xml" >/dev/null ||
    fail "the AppStream description does not validate"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/retrova.desktop" || fail "the desktop entry does not validate"
fi
MANWIDTH=80 man -l "$work/root/usr/share/man/man1/retrova-cli.1.gz" 2>"$work/man.err" | grep -q 'EXIT STATUS' ||
  fail "the manual page does not read"
[ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "the manual page has warnings"; }
for page in retrova retrova-cli; do
  MANWIDTH=80 man -l "$work/root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err" | grep -q 'SEE ALSO' ||
    fail "the manual page of $page does not read"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "the manual page of $page has warnings"; }
done

# Debian's own checks: no errors, and none of the warnings once mended.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh)"
# (The package is built uncompressed here, which lintian rightly flags.)
lintian --tag-display-limit 0 --suppress-tags uses-no-compression-for-data-tarball "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
! grep -q '^E: ' "$work/lintian" || fail "lintian reports errors"
! grep -qE '^W: .*(extended-description-line-too-long|no-manual-page|binary-without-manpage)' "$work/lintian" ||
  fail "lintian warns of the description's lines or a program without a manual page"
echo "package $(basename "$deb") checked"
