#!/bin/bash
# nullbuild_check.sh <cmake> <ninja> <build folder>
# Configures the suite's own build tree once more, as run.sh and test.sh do before every
# build, and checks that the build then has nothing to do: whatever the configure step
# writes (resource files, headers) keeps its time where its content stays. Skipped (77)
# where the tree is not built with Ninja or is not up to date to begin with.
set -u
cmake="$1"
ninja="$2"
build="$3"
fail() { echo "nullbuild_check: $*" >&2; exit 1; }
skip() { echo "nullbuild_check: $*; skipped"; exit 77; }

[ -f "$build/build.ninja" ] || skip "the build tree $build is not a Ninja tree"
cd "$build" || exit 1
before="$("$ninja" -n 2>&1)" || fail "ninja -n fails: $before"
[ "$before" = "ninja: no work to do." ] || skip "the build tree has work to do before the check (build it first)"

"$cmake" . > nullbuild-configure.log 2>&1 || { cat nullbuild-configure.log >&2; fail "configuring again fails"; }
after="$("$ninja" -n -d explain 2>&1)" || fail "ninja -n fails after configuring again: $after"
if [ "$(echo "$after" | tail -n 1)" != "ninja: no work to do." ]; then
    echo "$after" | head -n 60 >&2
    fail "configuring an unchanged tree again leaves the build work to do (above: what and why)"
fi
echo "nullbuild_check: configuring again left nothing to build"
