#!/bin/bash
# What logging costs the report pipeline: the first run over a generated corpus (all new,
# about one log line per result row) with the program's console output (standard error)
#   pipe      into a pipe that a reader drains, as under a desktop session, a service
#             manager or an IDE;
#   file      into a file;
#   filtered  nowhere: debug messages filtered out (QT_LOGGING_RULES="*.debug=false"), so
#             nothing reaches log.txt either;
# against plain SQLite inserting the same rows (sqlite_floor). The set runs on all cores and
# again on two (every program of it under taskset -c 0,1, the pipe's reader too), side by
# side in one go, and prints the seconds, the ratios and the peak memory of each run:
#   run_logging_bench.sh [build dir (default: build)] [files (default: 5000)] [rounds (default: 1)]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-5000}"
rounds="${3:-1}"
bench="$build/bench/report_bench"
floor="$build/bench/sqlite_floor"
for program in "$bench" "$floor"; do
    [ -x "$program" ] || { echo "missing $program: build the bench targets first" >&2; exit 1; }
done
unset QT_LOGGING_RULES QT_MESSAGE_PATTERN

work="$(mktemp -d "${TMPDIR:-/tmp}/logging-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
corpus="$work/corpus"

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "n/a" }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# A fresh home and application-data folder for one run: every run is a first run.
fresh() {
    rm -rf "$1"
    mkdir -p "$1/home" "$1/config" "$1/data" "$1/cache" "$1/runtime"
    chmod 700 "$1/runtime"
}
in_home() {
    local dir="$1"
    shift
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
        XDG_RUNTIME_DIR="$dir/runtime" "$@"
}
database_in() { echo "$1/data/PELKO GmbH/PELKO Tools/tooldb.db"; }

# first_run <folder> <pipe|file|filtered> <pin...>: prints report_bench's figures.
first_run() {
    local dir="$1" console="$2"
    shift 2
    fresh "$dir"
    case "$console" in
    pipe) in_home "$dir" "$@" "$bench" "$corpus" 2> >("$@" cat >/dev/null) ;;
    file) in_home "$dir" "$@" "$bench" "$corpus" 2>"$dir/stderr.txt" ;;
    filtered) QT_LOGGING_RULES="*.debug=false" in_home "$dir" "$@" "$bench" "$corpus" 2>/dev/null ;;
    esac
}

# One set on the given cores: pipe, file, filtered, floor; then the ratios.
run_set() {
    local label="$1"
    shift
    local -A seconds peak
    local results=0 out console
    echo "== $label (load before: $(load))"
    for console in pipe file filtered; do
        out="$(first_run "$work/$console" "$console" "$@")"
        seconds[$console]="$(field seconds "$out")"
        peak[$console]="$(field peak_rss_kb "$out")"
        results="$(field results "$out")"
        printf '  %-9s seconds=%-8s peak_rss_kb=%-8s %s\n' "$console" "${seconds[$console]}" "${peak[$console]}" \
            "$(tail -1 <<<"$out" | sed 's/ seconds=.*//')"
    done
    local log="$work/file/data/PELKO GmbH/PELKO Tools/log.txt"
    echo "  log.txt of the file run: $(wc -l <"$log") lines, $(du -m "$log" | cut -f1) MB"
    rm -f "$work/floor.db"*
    out="$("$@" "$floor" "$(database_in "$work/filtered")" "$work/floor.db" "$root/resources/create_tables.sql")"
    rm -f "$work/floor.db"*
    local floor_seconds floor_rate
    floor_seconds="$(field seconds "$out")"
    floor_rate="$(rate "$(field results "$out")" "$floor_seconds")"
    printf '  %-9s seconds=%-8s %s\n' "floor" "$floor_seconds" "$out"
    echo "  pipe / filtered: $(ratio "${seconds[pipe]}" "${seconds[filtered]}")x," \
        "file / filtered: $(ratio "${seconds[file]}" "${seconds[filtered]}")x"
    echo "  result rows/s: pipe $(rate "$results" "${seconds[pipe]}"), file $(rate "$results" "${seconds[file]}")," \
        "filtered $(rate "$results" "${seconds[filtered]}"), floor $floor_rate;" \
        "pipe at $(ratio "$(rate "$results" "${seconds[pipe]}")" "$floor_rate") of the floor," \
        "filtered at $(ratio "$(rate "$results" "${seconds[filtered]}")" "$floor_rate")"
    echo "  (load after: $(load))"
}

echo "cores: $(nproc), load: $(load)"
echo "corpus: $(python3 "$root/bench/gen_corpus.py" "$corpus" "$files")"
for ((round = 1; round <= rounds; ++round)); do
    [ "$rounds" -gt 1 ] && echo "round $round of $rounds"
    run_set "all $(nproc) cores (goals: pipe / filtered <= 1.3, pipe >= 0.7 of the floor)" env
    run_set "2 cores, taskset -c 0,1 (goal: pipe / filtered <= 1.5)" taskset -c 0,1
done
