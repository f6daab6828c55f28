#!/usr/bin/env bash
# scripts/install-deps.sh on a fresh machine whose package manager is busy:
# every package is missing and apt-get finds its lock held. The script must
# let apt-get wait for the lock rather than fail at once. Stand-ins for
# dpkg-query and apt-get record what was asked and play the busy system.
set -u
script=$(realpath "$(dirname "$0")/../../scripts/install-deps.sh")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
cat >"$dir/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$dir/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$CALLS"
case " $* " in
  *" DPkg::Lock::Timeout="[1-9]*) exit 0 ;;
esac
echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
exit 100
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$dir/bin/sudo"
chmod +x "$dir/bin/"*
CALLS=$dir/calls PATH="$dir/bin:$PATH" bash "$script" >"$dir/out" 2>&1; status=$?
failures=0
if [ $status -eq 0 ]; then echo "ok: the set-up waits for the package lock"; else
  echo "FAILED: the set-up gave up on a held package lock:"; cat "$dir/out"; failures=1; fi
if [ "$(grep -c . "$dir/calls" 2>/dev/null)" -eq 2 ] && ! grep -qv 'DPkg::Lock::Timeout=' "$dir/calls"; then
  echo "ok: update and install both wait"; else echo "FAILED: not every apt-get call waits:"; cat "$dir/calls"; failures=1; fi
[ $failures -eq 0 ]
