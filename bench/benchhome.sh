#!/bin/bash
# Sourced by the benchmark scripts: a work folder of their own, removed at exit, that also
# holds the program's HOME and XDG folders, so that a benchmark never touches the user's
# settings, database or log.
#   bench_home NAME   sets $work and exports HOME and the XDG folders below it
bench_home() {
    work="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}
