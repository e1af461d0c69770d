#!/bin/bash
# Installs what is missing, builds the program with its tests and runs the whole suite
# with CTest under a virtual X display. A test that fails is run once more, so that a
# hiccup of the virtual display does not fail the suite; a real fault fails twice.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
pelko_install_deps test

jobs="$(nproc)"

# Builds into $1 with the extra CMake arguments that follow, then runs the suite there.
build_and_test() {
    local build="$1"
    shift
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S "$root" -B "$build" "${generator[@]}" -DPELKO_BUILD_TYPE="${PELKO_BUILD_TYPE:-TEST}" -DPELKO_BUILD_TESTS=ON "$@" \
        ${PELKO_CMAKE_ARGS:-}
    cmake --build "$build" -j"$jobs"
    (cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" --repeat until-pass:2 ${PELKO_CTEST_ARGS:-})
}

build_and_test "${PELKO_TEST_BUILD_DIR:-$root/build-test}"

# PELKO_TEST_SANITIZE=1 runs the suite once more in an AddressSanitizer/UBSan build.
if [ "${PELKO_TEST_SANITIZE:-0}" = 1 ]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
        build_and_test "$root/build-sanitize" -DPELKO_SANITIZE=ON -DPELKO_BUILD_BENCH=OFF
fi
