# Sourced by the command-line tests after their description: the program under
# test (the first argument, as an absolute path), a scratch folder $dir removed
# on exit, check, which runs one expectation and counts it, skip and skip_part
# (support/skips.sh), and finish, the last line of every test, which exits 1
# when a check failed and 77 (skipped) when a part could not run.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/skips.sh"
# The formatting tools live in /usr/sbin, which a regular user's PATH lacks.
PATH=$PATH:/sbin:/usr/sbin
cli=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passes=0
failures=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then
    echo "ok: $what"; passes=$((passes + 1))
  else
    echo "FAILED: $what"; failures=$((failures + 1))
  fi
}
# Waits (up to 30 s) until process PID catches SIGINT, so that a Ctrl-C sent
# next meets the program's own handler, however slowly it started.
await_sigint_handler() {
  local mask
  for _ in $(seq 300); do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $((0x$mask & 2)) -ne 0 ] && return 0
    sleep 0.1
  done
  return 1
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ] || exit 1
  end_skipped
}
