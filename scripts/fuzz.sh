#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for the given number of seconds,
# starting from its committed seed corpus. New inputs go to a scratch corpus;
# a crash input is left in build-fuzz/findings/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRETROVA_FUZZ=ON \
  -DRETROVA_SANITIZE=ON -DRETROVA_BUILD_GUI=OFF -DRETROVA_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/findings
status=0
for target in build-fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  scratch="build-fuzz/corpus/$name"
  mkdir -p "$scratch"
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$name-" "$scratch" "tests/fuzz/corpus/$name" \
      >"build-fuzz/$name.log" 2>&1; then
    echo "FINDING in $name: see build-fuzz/$name.log and build-fuzz/findings/"
    tail -40 "build-fuzz/$name.log"
    status=1
  fi
  grep -E 'stat::number_of_executed_units' "build-fuzz/$name.log" || true
done
exit $status
