#!/bin/bash
# Installs what is missing, builds the program with its tests and runs the whole suite
# with CTest under a virtual X display: one display for all its runs, whose number the X
# server chooses itself (scripts/display.sh), so that two suites started at once on one
# machine never share or lose a display; it ends with the script, however that ends. A
# test that fails is run once more, so that a hiccup of the virtual display does not fail
# the suite; a real fault fails twice. After each run of the suite, one line names the
# tests that passed only on their second run.
#
#   PELKO_TEST_LOOPBACK_ONLY=1  runs the suite of that build once more in a network
#                               namespace whose only interface is loopback, as on a build
#                               machine without network (needs unshare -n -m, i.e. root;
#                               skipped with a message where it is not permitted)
#   PELKO_TEST_SANITIZE=1       runs the suite once more in an AddressSanitizer/UBSan build
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
source "$root/scripts/retries.sh"
source "$root/scripts/display.sh"
# ip brings the namespace's loopback interface up.
[ "${PELKO_TEST_LOOPBACK_ONLY:-0}" = 1 ] && PELKO_TEST_PACKAGES+=(iproute2)
pelko_install_deps test

jobs="$(nproc)"

# Builds into $1 with the extra CMake arguments that follow.
build() {
    local build="$1"
    shift
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S "$root" -B "$build" "${generator[@]}" -DPELKO_BUILD_TYPE="${PELKO_BUILD_TYPE:-TEST}" -DPELKO_BUILD_TESTS=ON "$@" \
        ${PELKO_CMAKE_ARGS:-}
    cmake --build "$build" -j"$jobs"
}

# Runs the suite of the build in $1; $2 names the run in the line on retried tests.
run_suite() {
    local status=0
    pelko_forget_runs "$1"
    (cd "$1" && ctest --output-on-failure -j"$jobs" "${pelko_ctest_repeat[@]}" ${PELKO_CTEST_ARGS:-}) ||
        status=$?
    pelko_report_retries "$1" "$2"
    return $status
}

# Runs the suite of the build in $1 in a new network namespace with loopback only, on the
# suite's display; the namespace's X servers get a socket folder of their own
# (pelko_display_private_sockets), so that they neither take the suite's display nor a display
# of another suite on the machine.
run_suite_loopback_only() {
    if ! unshare -n -m true 2>/dev/null; then
        echo "test.sh: unshare -n -m is not permitted here; the run with loopback only is skipped."
        return 0
    fi
    echo "test.sh: the suite once more with loopback as the only network interface"
    local outside status=0
    outside="$(mktemp -d)"
    pelko_forget_runs "$1"
    (cd "$1" && unshare -n -m bash -c '
        source "$1" && ip link set lo up && pelko_display_private_sockets "$2" && shift 2 && exec "$@"
    ' loopback "$root/scripts/display.sh" "$outside" \
        ctest --output-on-failure -j"$jobs" "${pelko_ctest_repeat[@]}" ${PELKO_CTEST_ARGS:-}) || status=$?
    rmdir "$outside"
    pelko_report_retries "$1" "loopback only"
    return $status
}

main_build="${PELKO_TEST_BUILD_DIR:-$root/build-test}"
build "$main_build"

# The display of every run of the suite; inside the network namespace of the run with
# loopback only, its tests reach it through its socket file.
pelko_display_hold "${pelko_suite_display_options[@]}" || exit 1
echo "test.sh: the suite runs on display $DISPLAY"
run_suite "$main_build" "main build"

if [ "${PELKO_TEST_LOOPBACK_ONLY:-0}" = 1 ]; then
    run_suite_loopback_only "$main_build"
fi

if [ "${PELKO_TEST_SANITIZE:-0}" = 1 ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    build "$root/build-sanitize" -DPELKO_SANITIZE=ON -DPELKO_BUILD_BENCH=OFF
    run_suite "$root/build-sanitize" "sanitizer build"
fi
