#!/usr/bin/env bash
# A command that must refuse its input: it exits 1, says TEXT on stderr and
# leaves no OUTPUT behind. (ctest's PASS_REGULAR_EXPRESSION alone would pass a
# command that printed the text and then wrote its output anyway.)
#   expect_refusal.sh TEXT OUTPUT COMMAND [ARGUMENT]...
set -u
text=$1 output=$2; shift 2
rm -f "$output"
err=$("$@" 2>&1 >/dev/null); status=$?
printf '%s\n' "$err"
failed=0
[ $status -eq 1 ] || { echo "FAILED: exit status $status, not 1"; failed=1; }
grep -qF -- "$text" <<<"$err" || { echo "FAILED: the refusal does not say: $text"; failed=1; }
[ ! -e "$output" ] || { echo "FAILED: $output was written"; failed=1; }
exit $failed
