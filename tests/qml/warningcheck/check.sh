#!/bin/sh
# The check for QML warnings itself: runs the documents of this folder, which warn on
# purpose, and expects the run to fail with each warning in the function where it came.
#   check.sh <isolate.sh> <quick test runner> <this folder>
isolate="$1"
runner="$2"
dir="$3"
out="$("$isolate" "$runner" -input "$dir" 2>&1)"
rc=$?
status=0
expect() {
    if ! printf '%s\n' "$out" | grep -qF -- "$1"; then
        echo "missing: $1"
        status=1
    fi
}
if [ "$rc" -eq 0 ]; then
    echo "the run passed"
    status=1
fi
expect "FAIL!  : shell::Warnings::test_a_loadWarningFailsTheFirstFunction() QML warnings of project documents outside a test function (reported in the next one):"
expect "tst_a_warnings.qml:9: ReferenceError: noSuchName is not defined"
expect "FAIL!  : shell::Warnings::test_b_bindingLoop() QML warning of a project document: file://"
expect "Binding loop detected for property"
expect "FAIL!  : shell::Warnings::test_c_consoleWarning() QML warning of a project document: a warning of the test's own document"
expect "PASS   : shell::Warnings::test_d_debugOutputIsFine()"
expect "PASS   : shell::SecondDocument::test_clean()"
expect "FAIL!  : shell::SecondDocument::test_consoleWarning() QML warning of a project document: a warning after the program's context was made anew"
expect "Totals: "
[ "$status" -eq 0 ] || printf '%s\n' "$out"
exit "$status"
