#!/bin/bash
# display_check.sh <scripts/display.sh> <work folder>
# Checks the displays that test.sh and owndisplay.sh start. Four scripts start the suite's
# display at the same moment: each gets a display of its own, which a real X client
# (xkbcomp, which comes with Xvfb) reaches while all four are up, and each server is gone
# once its script has stopped it. Then a script that holds a display is ended by SIGTERM,
# and by SIGINT, in the middle of a command: its server ends with it. (Job control, set -m,
# leaves SIGINT to those scripts unless this one was started with SIGINT ignored.)
set -um
display_script="$1"
work="$2"
holders=4
fail() { echo "display_check: $*" >&2; exit 1; }
source "$display_script"
command -v xkbcomp > /dev/null || fail "xkbcomp (x11-xkb-utils, which Xvfb needs) is not installed"

rm -rf "$work"
mkdir -p "$work" || exit 1
mkfifo "$work/gate" "$work/release" "$work/ready" || exit 1
# Held open for reading and writing: opening them never blocks, and closing the gate or
# the release ends the reads of every script that waits on it.
exec {gate}<>"$work/gate" {release}<>"$work/release" {ready}<>"$work/ready"

# Takes the next line of the ready pipe into $line; fails after a generous wait.
next_ready() {
    read -r -t 120 -u "$ready" line || fail "a script did not answer within two minutes"
}

# Whether the process $1 has ended (gone, or a zombie that waits for its parent); the
# check's own, so that it does not rest on the script it checks.
ended() {
    local stat
    { read -r stat < "/proc/$1/stat"; } 2>/dev/null || return 0
    [[ "${stat##*) }" == Z* ]]
}

# Waits for the child $1 to end, at most two minutes, and takes its exit status; fails
# naming it as $2 otherwise.
await() {
    local i
    for ((i = 0; i < 1200; i++)); do
        if ended "$1"; then
            wait "$1"
            return
        fi
        sleep 0.1
    done
    fail "$2 did not end within two minutes"
}

# One script that starts the suite's display as test.sh does, once the gate opens, and
# stops it once the release comes.
holder() {
    local gate_in release_in
    exec {gate_in}<"$work/gate" {release_in}<"$work/release"
    exec {gate}>&- {release}>&-
    echo armed > "$work/ready"
    read -r -u "$gate_in"
    if pelko_display_start "${pelko_suite_display_options[@]}"; then
        echo "$pelko_display $pelko_display_pid" > "$work/ready"
    else
        echo "failed" > "$work/ready"
    fi
    read -r -u "$release_in"
    pelko_display_stop
}

pids=()
for ((i = 0; i < holders; i++)); do
    holder &
    pids+=($!)
done
for ((i = 0; i < holders; i++)); do
    next_ready
    [ "$line" = armed ] || fail "a script did not wait at the gate"
done
exec {gate}>&-

displays=()
servers=()
for ((i = 0; i < holders; i++)); do
    next_ready
    [ "$line" != failed ] || fail "a display did not start"
    displays+=("${line% *}")
    servers+=("${line#* }")
done
distinct="$(printf '%s\n' "${displays[@]}" | sort -u | wc -l)"
[ "$distinct" = "$holders" ] || fail "displays started at once share a number: ${displays[*]}"
for display in "${displays[@]}"; do
    xkbcomp -w 0 "$display" - > /dev/null 2>&1 {gate}>&- {release}>&- || fail "no X server answers on $display"
done
echo "display_check: displays started at once: ${displays[*]}"

exec {release}>&-
for pid in "${pids[@]}"; do
    await "$pid" "a script that stops its display"
done
for server in "${servers[@]}"; do
    ended "$server" || fail "the server $server still runs after its script stopped it"
done

# A script in the middle of a command, ended by a signal, ends its display.
for signal in TERM INT; do
    exec {blocker}<>"$work/gate"
    bash -c '
        source "$1"
        pelko_display_hold "${pelko_suite_display_options[@]}" || exit 1
        echo "$pelko_display_pid" > "$2"
        read -r -u "$3"
    ' holder "$display_script" "$work/ready" "$blocker" &
    script=$!
    exec {blocker}>&-
    next_ready
    server="$line"
    kill -0 "$server" 2>/dev/null || fail "the held display's server is not running"
    ignored="$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$script/status")"
    if [ "$signal" = INT ] && (( 0x$ignored & 2 )); then
        echo "display_check: started with SIGINT ignored, which the scripts it starts cannot trap; SIGINT is not tried"
        kill "$script"
        await "$script" "the script that holds a display"
        continue
    fi
    kill -"$signal" "$script"
    await "$script" "the script ended by SIG$signal"
    status=$?
    [ "$status" -ne 0 ] || fail "the script ended by SIG$signal exited with 0"
    ended "$server" || fail "the server $server still runs after its script ended by SIG$signal"
done
# The network namespace with loopback only of test.sh: its X servers take neither the number
# nor the socket of the display they share the machine with, which stays reachable there.
if unshare -n -m true 2>/dev/null; then
    pelko_display_start "${pelko_suite_display_options[@]}" || fail "the suite's display did not start"
    socket="/tmp/.X11-unix/X${pelko_display#:}"
    before="$(stat -c %i "$socket")"
    # Servers there take the lowest numbers free there: one more than the suite display's
    # number reaches it.
    count=$(( ${pelko_display#:} + 1 ))
    ((count <= 16)) || count=16
    mkdir -p "$work/outside"
    inside="$(DISPLAY="$pelko_display" unshare -n -m bash -c '
        source "$1" && ip link set lo up && pelko_display_private_sockets "$2" || exit 1
        xkbcomp -w 0 "$DISPLAY" - > /dev/null 2>&1 || { echo "unreachable"; exit 0; }
        servers=()
        for ((i = 0; i < $3; i++)); do
            pelko_display_start -nolisten tcp || exit 1
            echo "$pelko_display"
            servers+=("$pelko_display_pid")
        done
        xkbcomp -w 0 "$DISPLAY" - > /dev/null 2>&1 || echo "unreachable"
        for pelko_display_pid in "${servers[@]}"; do pelko_display_stop; done
    ' loopback "$display_script" "$work/outside" "$count")" || fail "the namespace could not be set up: $inside"
    after="$(stat -c %i "$socket" 2>/dev/null)"
    suite="$pelko_display"
    xkbcomp -w 0 "$suite" - > /dev/null 2>&1 || fail "the suite's display $suite went away"
    pelko_display_stop
    ! grep -qx unreachable <<< "$inside" || fail "the suite's display $suite cannot be reached in the namespace"
    ! grep -qx "$suite" <<< "$inside" || fail "a server in the namespace took the suite's number $suite"
    [ "$before" = "$after" ] || fail "a server in the namespace replaced the socket of $suite"
    echo "display_check: in a namespace beside $suite: $(paste -sd ' ' <<< "$inside")"
else
    echo "display_check: unshare -n -m is not permitted here; the namespace with loopback only is not tried"
fi
echo "display_check: passed"
