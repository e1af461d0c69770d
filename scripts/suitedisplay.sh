#!/bin/bash
# suitedisplay.sh <command> [<argument>...]
# Runs a command on a virtual X display like the one test.sh runs the suite on: one that
# nothing else uses, whose number the X server chose itself, ended with the command. For
# instance, to repeat a test until it fails:
#   cd build-test && ../scripts/suitedisplay.sh ctest -R NAME --repeat until-fail:20 --output-on-failure
set -u
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
[ $# -gt 0 ] || { echo "usage: suitedisplay.sh <command> [<argument>...]" >&2; exit 2; }

pelko_display_hold "${pelko_suite_display_options[@]}" || exit 1
"$@"
