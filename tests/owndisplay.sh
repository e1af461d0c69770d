#!/bin/bash
# Runs one test on a virtual X display of its own. Tests that run at the same time on one
# display share its input focus and its clipboard: a window that another test shows takes
# the keyboard focus from the window of a test that is typing, and a key press then goes
# nowhere. Xvfb chooses a free display number itself (-displayfd), so that tests started
# together never race for one; it ends with the test, its only client (-terminate).
set -u

xvfb=$(command -v Xvfb) || { echo "owndisplay.sh: Xvfb is not installed" >&2; exit 1; }
exec {numberfd}< <(exec "$xvfb" -displayfd 1 -terminate -nolisten tcp -screen 0 1280x1024x24 2>/dev/null)
server=$!
if ! read -r -u "$numberfd" number || [ -z "$number" ]; then
    echo "owndisplay.sh: Xvfb did not start" >&2
    exit 1
fi
exec {numberfd}<&-
trap 'kill "$server" 2>/dev/null' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

DISPLAY=":$number" "$@"
