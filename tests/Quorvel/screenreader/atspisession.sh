#!/usr/bin/env bash
# Runs a program on a desktop of its own where a screen reader could listen:
# an X server, a session message bus and the accessibility bus, the bus's
# address on the root window as desktops publish it. Everything started here
# is stopped again when the program ends, also when it fails or is killed.
#
# Exit status: the program's own; 77 (skipped) when a part of the desktop is
# not installed, 1 when one is and does not start.
source "$(dirname "${BASH_SOURCE[0]}")/../../xsession.sh" "accessibility desktop"

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-daemon dbus-send xprop "$launcher"; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

# -noreset: the server keeps the root window's property when its last client
# leaves.
start_x -noreset

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/session" \
  >"$work/dbus.log" 2>&1 &
pids+=($!)
await "$work/session" || fail "the session bus did not start: $(tail -3 "$work/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/session")

"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
address=""
for _ in $(seq 600); do
  address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
  [ -n "$address" ] && break
  sleep 0.05
done
[ -n "$address" ] || fail "the accessibility bus did not start: $(tail -3 "$work/launcher.log")"
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$address" || fail "the bus address was not published"
# Qt speaks to the bus when it is asked to, as a desktop with a screen reader asks.
dbus-send --session --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true

export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
run_program "$@"
