#!/usr/bin/env bash
# Runs a Windows program under Wine, in the Wine prefix given by WINEPREFIX
# (made on first use), with a time limit so that nothing can hang a test run.
# A 32-bit program needs a machine that runs 32-bit code; 64-bit Wine runs
# the 64-bit build on any machine.
# usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/retrova-wine-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
limit=${RETROVA_WINE_TIMEOUT:-600}
# The machine field of the program's PE header: 8664 for x86-64.
pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
if [ "$machine" = 8664 ] && [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
else
  wine=wine
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || { echo "wine-run.sh: wineboot failed" >&2; exit 1; }
fi
exec timeout --kill-after=10 "$limit" "$wine" "$@"
