#!/bin/sh
# Runs one test with its own HOME and XDG folders, removed afterwards.
dir=$(mktemp -d "${TMPDIR:-/tmp}/pelko-test.XXXXXX") || exit 1
export HOME="$dir/home"
export XDG_CONFIG_HOME="$dir/config"
export XDG_DATA_HOME="$dir/data"
export XDG_CACHE_HOME="$dir/cache"
export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$@"
rc=$?
rm -rf "$dir"
exit $rc
