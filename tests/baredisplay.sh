#!/usr/bin/env bash
# Runs a program on an X server of its own with no window manager, through
# Qt's X11 platform: nothing gives a window the keyboard but the program
# itself, as on a bare X session. The server is stopped when the program
# ends, also when it fails or is killed.
#
# Exit status: the program's own; 77 (skipped) when Xvfb is not installed,
# 1 when it does not start.
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh" "bare display"

command -v Xvfb >/dev/null || skip "Xvfb is not installed"
start_x
export QT_QPA_PLATFORM=xcb
run_program "$@"
