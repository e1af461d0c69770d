#!/bin/bash
# Builds the report parser's libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in its own build folder and runs it for a given time, seeded
# from the report fixtures of tests/data/reports.
#   scripts/fuzz.sh [seconds (default 600)] [further libFuzzer options]
# The corpus grows in <build>/corpus, crashing inputs land in <build>/artifacts; the build
# folder is fuzz-build/ or PELKO_FUZZ_BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
[ $# -gt 0 ] && shift

source "$root/scripts/deps.sh"
pelko_install_deps
missing=()
for pkg in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${PELKO_FUZZ_BUILD_DIR:-$root/fuzz-build}"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELKO_FUZZ=ON -DPELKO_SANITIZE=ON -DPELKO_BUILD_TESTS=OFF -DPELKO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link"
cmake --build "$build" -j"$(nproc)" --target fuzz_reportparser

mkdir -p "$build/corpus" "$build/artifacts"
cp -n "$root"/tests/data/reports/*.txt "$build/corpus/"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/tests/fuzz/fuzz_reportparser" -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$@" "$build/corpus"
