# Sourced by the shell suites: how a suite says it could not run all it holds.
# ctest reports exit status 77 as skipped (SKIP_RETURN_CODE), never as passed.
#   skip WHY        nothing can run here: ends the suite as skipped at once
#   skip_part WHY   one part cannot run: the suite goes on, and
#   end_skipped     (its last step) ends it as skipped when a part was
# With RETROVA_REQUIRE_ALL=1 (CI: root, every package installed) a skip is a
# failure, so a fixture that broke cannot hide behind one.
skipped_parts=0

skip() {
  echo "skipped: $*"
  exit_skipped
}

skip_part() {
  echo "skipped: $*"
  skipped_parts=$((skipped_parts + 1))
}

end_skipped() {
  [ "$skipped_parts" -eq 0 ] && return 0
  echo "$skipped_parts part(s) skipped"
  exit_skipped
}

exit_skipped() {
  if [ "${RETROVA_REQUIRE_ALL:-0}" = 1 ]; then
    echo "FAILED: RETROVA_REQUIRE_ALL=1, so every test must run"
    exit 1
  fi
  exit 77
}
