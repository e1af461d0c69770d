#!/bin/bash
# Installs what is missing, builds the program into build/ and starts it.
# The tool set comes from PELKO_BUILD_TYPE (CUSTOMER, INTERNAL or TEST; default CUSTOMER).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
pelko_install_deps

type="${PELKO_BUILD_TYPE:-CUSTOMER}"
cmake -S "$root" -B "$root/build" -DPELKO_BUILD_TYPE="$type" -DPELKO_BUILD_TESTS=OFF -DPELKO_BUILD_BENCH=OFF
cmake --build "$root/build" -j"$(nproc)" --target PELKO_Tools

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: PELKO Tools needs a graphical session." >&2
    echo "Start it in one, or under a virtual display:  xvfb-run -a $root/build/PELKO_Tools" >&2
    exit 1
fi
exec "$root/build/PELKO_Tools" "$@"
