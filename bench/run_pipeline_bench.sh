#!/bin/bash
# Benchmark of the report processing pipeline over a generated corpus, in a private
# application-data folder:
#   run_pipeline_bench.sh [build dir (default: build)] [files (default: 20000; 0: only the
#                         large-file case)]
# Prints the first run (all new) against plain SQLite inserting the same rows with one
# transaction per file, the unchanged re-run against sha256sum over the same files, a run
# after 10% of the files changed, the full dump and key-figure export, the delete-all, and
# the peak memory of each step. Then the large-file case: the same reports as 600 small
# files and as one file of about 8 MiB, side by side, each into a fresh database, and one
# file of reports just under the largest size that is read (32 MiB), read new and then again
# after 2% of its runs changed, and STOP pressed while it is read (the time from STOP to the
# run's end).
# The program's log goes to log.txt in that folder (its copy
# on standard error is dropped; run_logging_bench.sh beside this script measures the first
# run with standard error into a pipe, into a file and with debug messages filtered out).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-20000}"
bench="$build/bench/report_bench"
floor="$build/bench/sqlite_floor"
for program in "$bench" "$floor"; do
    [ -x "$program" ] || { echo "missing $program: build the bench targets first" >&2; exit 1; }
done

source "$root/bench/benchhome.sh"
bench_home pipeline-bench
database="$XDG_DATA_HOME/PELKO GmbH/PELKO Tools/tooldb.db"
corpus="$work/corpus"

now() { date +%s.%N; }
field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "n/a" }'; }
# One report_bench call; its peak memory is noted, its last line returned.
peaks="$work/peaks"
step() {
    local label="$1"
    shift
    local out
    out="$("$bench" "$@" 2>/dev/null)"
    echo "$label $(field peak_rss_kb "$out") kB" >>"$peaks"
    tail -1 <<<"$out"
}

# The same reports as many small files and as one file, each processed into a database
# of its own: fresh_step NAME LABEL ARGS... runs in the application-data and settings
# folders named NAME.
fresh_step() {
    local name="$1"
    shift
    XDG_DATA_HOME="$work/data-$name" XDG_CONFIG_HOME="$work/config-$name" step "$@"
}
large_file_case() {
    local gen="$root/bench/gen_corpus.py" many one largest
    echo "large file beside many small ones (no broken reports):"
    echo "  600 files: $(python3 "$gen" "$work/many" 600 --broken 0)"
    echo "  one file:  $(python3 "$gen" "$work/one" 600 --broken 0 --one-file sim.txt)"
    many="$(fresh_step many "600 small files" "$work/many")"
    one="$(fresh_step one "the same as one file" "$work/one")"
    rm -rf "$work/many" "$work/one"
    echo "  600 small files:        $many"
    echo "  the same as one file:   $one"
    echo "  one file at $(ratio "$(field seconds "$one")" "$(field seconds "$many")")x the time of the small files (goal <= 3)"
    echo "  largest file: $(python3 "$gen" "$work/largest" 20000 --broken 0 --one-file sim.txt --max-bytes 33554432)"
    largest="$(fresh_step largest "largest file" "$work/largest")"
    echo "  largest file read:      $largest (goal: well under 60 s)"
    echo "  changed: $(python3 "$gen" "$work/largest" 20000 --broken 0 --one-file sim.txt --max-bytes 33554432 \
        --variant 1 --changed 0.02)"
    echo "  changed file read:      $(fresh_step largest "largest file changed" "$work/largest") (update mode)"
    echo "  STOP 2 s into a new read: $(fresh_step stopped "STOP while the largest file is read" --stop-after 2 \
        "$work/largest") (goal: stop_seconds within a few seconds)"
    rm -rf "$work/largest"
}
if [ "$files" -eq 0 ]; then
    large_file_case
    echo "peak memory (resident set) per step:"
    sed 's/^/  /' "$peaks"
    exit 0
fi

echo "corpus: $(python3 "$root/bench/gen_corpus.py" "$corpus" "$files")"
first="$(step "first run" "$corpus")"
echo "first run (all new):   $first"

floor_line="$("$floor" "$database" "$work/floor.db" "$root/resources/create_tables.sql")"
rm -f "$work/floor.db"*
echo "plain SQLite floor:    $floor_line"
first_rows=$(rate "$(field results "$first")" "$(field seconds "$first")")
floor_rows=$(rate "$(field results "$floor_line")" "$(field seconds "$floor_line")")
echo "  result rows/s: first run $first_rows, floor $floor_rows; first run at $(ratio "$first_rows" "$floor_rows") of the floor (goal >= 0.50)"
echo "  files/s: first run $(rate "$(field files "$first")" "$(field seconds "$first")"), floor $(rate "$(field files "$floor_line")" "$(field seconds "$floor_line")")"

second="$(step "unchanged re-run" "$corpus")"
start=$(now)
find "$corpus" -type f -name '*.txt' -print0 | xargs -0 -P8 sha256sum >/dev/null
sha=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
echo "unchanged re-run:      $second"
echo "  sha256sum -P8 over the corpus: seconds=$sha; re-run at $(ratio "$(field seconds "$second")" "$sha")x of it (goal <= 1.5;"
echo "  run_rescan_bench.sh beside this script measures it on all cores and on two, console into a pipe)"

echo "changed corpus:        $(python3 "$root/bench/gen_corpus.py" "$corpus" "$files" --variant 1 --changed 0.10)"
third="$(step "10% changed" "$corpus")"
echo "after 10% changed:     $third"

echo "full dump:             $(step "full dump" --export-all "$work/all.csv") ($(du -h "$work/all.csv" | cut -f1), $(wc -l <"$work/all.csv") lines)"
mkdir -p "$work/kpi"
echo "key-figure export:     $(step "key figures" --export-kpi "$work/kpi")"
echo "delete-all:            $(step "delete-all" --delete-all)"
rm -rf "$corpus"
large_file_case
echo "peak memory (resident set) per step:"
sed 's/^/  /' "$peaks"
