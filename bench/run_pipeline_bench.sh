#!/bin/bash
# Benchmark of the report processing pipeline over a generated corpus, in a private
# application-data folder:
#   run_pipeline_bench.sh [build dir (default: build)] [files (default: 20000)]
# Prints the first run (all new) against plain SQLite inserting the same rows with one
# transaction per file, the unchanged re-run against sha256sum over the same files, a run
# after 10% of the files changed, the full dump and key-figure export, the delete-all, and
# the peak memory of each step. The program's log goes to log.txt in that folder (its copy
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
echo "peak memory (resident set) per step:"
sed 's/^/  /' "$peaks"
