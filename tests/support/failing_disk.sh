# Sourced by shell tests that need a failing disk: an image served through FUSE
# by failing-disk (built beside retrova-cli), whose reads fail with EIO where
# they touch the ranges given with --bad OFFSET+LENGTH[xHEALS].
#   failing_disk_start BIN_DIR IMAGE MOUNTPOINT [--bad R]... [--delay-ms N]
# mounts it (the failing file is MOUNTPOINT/disk) or prints why it could not
# and returns 1; failing_disk_stop MOUNTPOINT unmounts it.
failing_disk_start() {
  local bin=$1 image=$2 mountpoint=$3; shift 3
  if [ ! -x "$bin/failing-disk" ]; then
    echo "failing-disk was not built (libfuse3-dev missing)"; return 1
  fi
  if [ ! -w /dev/fuse ]; then
    echo "/dev/fuse is missing or not usable"; return 1
  fi
  mkdir -p "$mountpoint"
  if ! "$bin/failing-disk" "$image" "$mountpoint" "$@"; then
    echo "the FUSE mount failed"; return 1
  fi
}
failing_disk_stop() {
  fusermount3 -u "$1" 2>/dev/null || fusermount3 -u -z "$1"
}
