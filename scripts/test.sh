#!/bin/bash
# Installs what is missing, builds the program with its tests and runs the whole suite
# with CTest under a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
pelko_install_deps test

build="${PELKO_TEST_BUILD_DIR:-$root/build-test}"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -DPELKO_BUILD_TYPE="${PELKO_BUILD_TYPE:-TEST}" -DPELKO_BUILD_TESTS=ON \
    ${PELKO_CMAKE_ARGS:-}
cmake --build "$build" -j"$jobs"
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" "$@"
