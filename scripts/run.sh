#!/usr/bin/env bash
# Installs what is missing, builds the release, makes a small sample volume
# with deleted files (once) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETROVA_BUILD_TESTS=OFF \
  -DRETROVA_SANITIZE=OFF -DRETROVA_BUILD_GUI=ON >/dev/null
cmake --build build
sample=$(scripts/make-sample.sh)
echo "Sample volume with deleted files: $sample"
if [ -x build/bin/retrova ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/retrova "$@"
fi
exec build/bin/retrova-cli scan "$sample"
