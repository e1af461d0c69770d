#!/bin/bash
# retries_check.sh <scripts/retries.sh> <cmake> <ctest> <work folder>
# Runs the tiny project of twice/ as test.sh runs the suite, and checks what retries.sh
# makes of it: the tests that failed or timed out on their first run only are named, the
# one that passed at once and the one that failed both runs are not; a run whose tests all
# pass at once prints nothing.
set -u
source "$1"
cmake="$2"
ctest="$3"
work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fail() { echo "retries_check: $*" >&2; exit 1; }

rm -rf "$work"
"$cmake" -S "$here/twice" -B "$work" > /dev/null || fail "the project does not configure"
cd "$work" || exit 1

"$ctest" -j4 "${pelko_ctest_repeat[@]}" > ctest-first.txt 2>&1
[ $? -ne 0 ] || fail "a test that fails both runs passed the run"
named="$(pelko_retried_tests . | sort | paste -sd ' ' -)"
[ "$named" = "fails.once times.out.once" ] || fail "named: '$named'"
line="$(pelko_report_retries . "twice")"
case "$line" in
"test.sh: passed only on their second run (twice): "*) ;;
*) fail "report: '$line'" ;;
esac
for name in fails.once times.out.once; do
    [[ " ${line#*: } " == *" $name "* ]] || fail "report without $name: '$line'"
done
[ "$(echo "$line" | wc -l)" = 1 ] || fail "report of more than one line: '$line'"

"$ctest" -j4 "${pelko_ctest_repeat[@]}" -R '^passes$' > ctest-second.txt 2>&1 || fail "the passing test failed"
[ -z "$(pelko_report_retries . "twice")" ] || fail "a run without retries reported: $(pelko_report_retries . twice)"
echo "retries_check: passed"
