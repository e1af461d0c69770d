#!/bin/bash
# The re-scan of an unchanged corpus against hashing the same files with sha256sum:
#   run_rescan_bench.sh [build dir (default: build)] [files (default: 20000)] [rounds (default: 3)]
# Generates a corpus of report files without broken ones (so that every file of the re-scan
# is unchanged), processes it once, then times the re-scan (report_bench, from the start of
# processing to its end, console into a pipe that a reader drains) and
#   find <corpus> -type f -name '*.txt' -print0 | xargs -0 -P8 sha256sum
# on all cores and on two (taskset -c 0,1 for every program of the run, the pipe's reader and
# find and xargs too). Each figure is the median of the rounds (all rounds are printed), with
# the load before and after.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-20000}"
rounds="${3:-3}"
bench="$build/bench/report_bench"
[ -x "$bench" ] || { echo "missing $bench: build the bench targets first" >&2; exit 1; }
unset QT_LOGGING_RULES QT_MESSAGE_PATTERN

source "$root/bench/benchhome.sh"
bench_home rescan-bench
corpus="$work/corpus"

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# rescan <pin...>: report_bench's seconds for one re-scan, console into a pipe.
rescan() {
    local out
    out="$("$@" "$bench" "$corpus" 2> >("$@" cat >/dev/null))"
    [ "$(field unchanged "$out")" = "$files" ] || { echo "not all files unchanged: $out" >&2; exit 1; }
    field seconds "$out"
}
# sha <pin...>: seconds of hashing the corpus with sha256sum, eight at a time.
sha() {
    local start end
    start=$(date +%s.%N)
    "$@" find "$corpus" -type f -name '*.txt' -print0 | "$@" xargs -0 -P8 sha256sum >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

run_set() {
    local label="$1"
    shift
    local app=() ref=() i
    echo "== $label (load before: $(load))"
    for ((i = 1; i <= rounds; ++i)); do
        app+=("$(rescan "$@")")
        ref+=("$(sha "$@")")
    done
    local a s
    a="$(median <<<"${app[*]}")"
    s="$(median <<<"${ref[*]}")"
    echo "  re-scan seconds:   ${app[*]} (median $a)"
    echo "  sha256sum seconds: ${ref[*]} (median $s)"
    echo "  re-scan at $(ratio "$a" "$s")x of sha256sum (goal <= 1.5)"
    echo "  (load after: $(load))"
}

echo "cores: $(nproc), load: $(load)"
echo "corpus: $(python3 "$root/bench/gen_corpus.py" "$corpus" "$files" --broken 0) ($(du -sm "$corpus" | cut -f1) MB)"
echo "first run: $("$bench" "$corpus" 2> >(cat >/dev/null) | tail -1)"
run_set "all $(nproc) cores" env
run_set "2 cores, taskset -c 0,1" taskset -c 0,1
