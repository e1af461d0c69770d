#!/bin/bash
# Benchmark of the comparison program against sqldiff (Debian's sqlite3-tools) on the
# same generated pairs of databases:
#   run_dbcompare_bench.sh [build dir (default: build)] [--10m] [runs (default: 3)]
# The 1M pair holds 1,000,000 keyed rows and 200,000 keyless rows on each side with 1,000
# differences; the 1M-200k pair holds the same rows with 200,000 differences, so that the
# report is large; --10m adds a pair ten times the size of the first (10,000 differences),
# which takes a while to generate. Three pairs of large values follow, for the memory that
# the longest row takes: 20x10MB holds 20 rows of a 10 MB blob (random bytes, 200 MB a
# file) in a keyless table, 5x50MB 5 rows of a 30 MB blob of zero bytes and a 20 MB text,
# and 20x10MBnc the rows of 20x10MB keyed by a text under COLLATE NOCASE, whose order no
# index gives; in each the last row's blob differs in one byte. Each program runs the given number of times on each
# pair, its standard output into a pipe; the fastest run and the highest peak memory are
# printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
large=0
runs=3
for argument in "$@"; do
    case "$argument" in
    --10m) large=1 ;;
    [0-9]*) runs="$argument" ;;
    *) build="$argument" ;;
    esac
done
program="$(cd "$build" && pwd)/tools/vyt-dbcompare/vyt-dbcompare.exe"
[ -x "$program" ] || { echo "missing $program: build the target vyt_dbcompare first" >&2; exit 1; }
if ! command -v sqldiff >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y sqlite3-tools; else sudo apt-get install -y sqlite3-tools; fi
fi
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/dbcompare-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs a command $runs times, its output into a pipe; prints "seconds peak-KB" of the
# fastest run and the highest peak.
measure() {
    local best="" peak=0 run seconds kilobytes
    for ((run = 0; run < runs; ++run)); do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" | cat >/dev/null
        read -r seconds kilobytes <"$work/time"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$seconds"; fi
        [ "$kilobytes" -gt "$peak" ] && peak="$kilobytes"
    done
    echo "$best $peak"
}

# pair LABEL DESCRIPTION GENERATOR-ARGUMENTS...: the arguments of gen_dbcompare_pair.py
# with DB1 and DB2 for @1 and @2.
pair() {
    local label="$1" description="$2"
    shift 2
    local db1="$work/$label-1.db" db2="$work/$label-2.db" arguments=()
    for argument in "$@"; do
        case "$argument" in
        @1) arguments+=("$db1") ;;
        @2) arguments+=("$db2") ;;
        *) arguments+=("$argument") ;;
        esac
    done
    echo "generating the $label pair ($description)..." >&2
    python3 "$root/bench/gen_dbcompare_pair.py" "${arguments[@]}"
    # The program's own check: it ends with 0 and counts the differences it was given.
    "$program" -d "$db1" -c "$db2" -o "$work/report.xlsx" >"$work/out" || { cat "$work/out" >&2; exit 1; }
    grep '] table' "$work/out" >&2
    local ours theirs
    ours=($(measure "$program" -d "$db1" -c "$db2" -o "$work/report.xlsx"))
    theirs=($(measure sqldiff "$db1" "$db2"))
    awk -v l="$label" -v ot="${ours[0]}" -v om="${ours[1]}" -v st="${theirs[0]}" -v sm="${theirs[1]}" 'BEGIN {
        printf "%-9s | %8.2f s | %8.1f MB | %8.2f s | %8.1f MB | %6.2fx\n", l, ot, om / 1024, st, sm / 1024, (st > 0 ? ot / st : 0) }'
    rm -f "$db1" "$db2" "$work/report.xlsx"
}

results="$work/results"
# keyed rows, keyless rows, differences
rows() { pair "$1" "$2 keyed rows, $3 keyless rows, $4 differences" @1 @2 "$2" "$3" "$4"; }
rows 1M 1000000 200000 1000 >>"$results"
rows 1M-200k 1000000 200000 200000 >>"$results"
[ "$large" -eq 1 ] && rows 10M 10000000 2000000 10000 >>"$results"
pair 20x10MB "20 keyless rows of a 10 MB blob, 1 differing" --large @1 @2 20 10 0 >>"$results"
pair 5x50MB "5 keyless rows of a 30 MB zero blob and a 20 MB text, 1 differing" --zeros @1 @2 5 30 20 >>"$results"
pair 20x10MBnc "20 rows of a 10 MB blob keyed by a NOCASE text, 1 differing" --nocase @1 @2 20 10 0 >>"$results"
echo
echo "fastest of $runs runs, highest peak memory (maximum resident set)"
echo "pair      | vyt-dbcompare        | peak        | sqldiff    | peak        | time ratio"
cat "$results"
