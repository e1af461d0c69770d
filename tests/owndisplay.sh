#!/bin/bash
# Runs one test on a virtual X display of its own. Tests that run at the same time on one
# display share its input focus and its clipboard: a window that another test shows takes
# the keyboard focus from the window of a test that is typing, and a key press then goes
# nowhere. Xvfb chooses a free display number itself (scripts/display.sh), so that tests
# started together never race for one; it ends with the test, its only client (-terminate).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/display.sh"

pelko_display_hold -terminate -nolisten tcp -screen 0 1280x1024x24 || exit 1
"$@"
