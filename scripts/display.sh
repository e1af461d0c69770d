# Virtual X displays whose number the X server chooses itself (Xvfb -displayfd): displays
# started at the same moment, by two suites on one machine or by tests beside each other,
# never race for one number. Sourced by test.sh, suitedisplay.sh and tests/owndisplay.sh.
#
# pelko_display_start <Xvfb option>...
#   starts Xvfb with the options and sets pelko_display (":<number>") and
#   pelko_display_pid; says why and returns 1 when the server does not start.
# pelko_display_stop
#   ends that server and returns once it has gone; does nothing when none runs.
# pelko_display_hold <Xvfb option>...
#   starts a display for the rest of the script and exports DISPLAY; the server ends when
#   the script does: at its end, on exit after a failure, and on SIGINT, SIGTERM or SIGHUP.
# pelko_display_private_sockets <empty folder>
#   run as root in a new mount and network namespace: gives the namespace a socket folder of
#   its own (/tmp/.X11-unix) that holds only the socket of $DISPLAY, bound from outside.
#   An X server that chooses its number cannot see the servers of other network namespaces
#   (their abstract sockets), and would take one of their numbers and replace its socket
#   file; in that folder, it takes none of the numbers outside, sees the one of $DISPLAY as
#   taken, and $DISPLAY stays reachable. <empty folder> serves only while this sets up.
#
# pelko_suite_display_options: the display that test.sh runs the suite under. -noreset: an X
# server resets when its last client leaves, and a test that connects during the reset fails
# to start; tests that come and go side by side meet that now and then.
pelko_suite_display_options=(-screen 0 1280x1024x24 -noreset -nolisten tcp)

pelko_display_start() {
    local xvfb number fd
    pelko_display=
    pelko_display_pid=
    xvfb=$(command -v Xvfb) || { echo "${0##*/}: Xvfb is not installed" >&2; return 1; }
    # The server writes the number it took to the pipe (its descriptor 3) once it listens.
    exec {fd}< <(exec "$xvfb" -displayfd 3 "$@" 3>&1 >/dev/null 2>&1)
    pelko_display_pid=$!
    if ! read -r -u "$fd" number || [ -z "$number" ]; then
        exec {fd}<&-
        wait "$pelko_display_pid" 2>/dev/null || true
        pelko_display_pid=
        echo "${0##*/}: Xvfb did not start" >&2
        return 1
    fi
    exec {fd}<&-
    pelko_display=":$number"
}

# Whether the process $1 has ended (gone, or a zombie that waits for its parent).
pelko_process_ended() {
    local stat
    { read -r stat < "/proc/$1/stat"; } 2>/dev/null || return 0
    [[ "${stat##*) }" == Z* ]]
}

# SIGTERM once a second until the server ends, SIGKILL after ten seconds: a server still busy
# with its start may not act on the first one.
pelko_display_stop() {
    [ -n "${pelko_display_pid:-}" ] || return 0
    local tick
    for ((tick = 0; tick < 100; tick++)); do
        ((tick % 10)) || kill "$pelko_display_pid" 2>/dev/null || break
        pelko_process_ended "$pelko_display_pid" && break
        sleep 0.1
    done
    kill -KILL "$pelko_display_pid" 2>/dev/null || true
    wait "$pelko_display_pid" 2>/dev/null || true
    pelko_display_pid=
    pelko_display=
}

pelko_display_hold() {
    trap pelko_display_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    pelko_display_start "$@" || return 1
    export DISPLAY="$pelko_display"
}

pelko_display_private_sockets() {
    local outside="$1" number="${DISPLAY#:}"
    mount --bind /tmp/.X11-unix "$outside" &&
        mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix &&
        touch "/tmp/.X11-unix/X$number" &&
        mount --bind "$outside/X$number" "/tmp/.X11-unix/X$number" &&
        umount "$outside"
}
