#!/usr/bin/env bash
# Runs a program on a desktop of its own where a screen reader could listen:
# an X server, a session message bus and the accessibility bus, the bus's
# address on the root window as desktops publish it. Everything started here
# is stopped again when the program ends, also when it fails or is killed.
#
# Exit status: the program's own; 77 (skipped) when a part of the desktop is
# not installed, 1 when one is and does not start.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-atspi.XXXXXX")
pids=()
program=""
stop() {
  local i
  if [ -n "$program" ]; then
    kill -TERM "$program" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$program" 2>/dev/null
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    # Each part runs as a group of its own: its helpers go with it.
    kill -TERM -- "-${pids[i]}" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 50); do
      kill -0 -- "-${pids[i]}" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT HUP

skip() {
  echo "SKIP   : accessibility desktop: $*"
  exit 77
}
fail() {
  echo "FAIL!  : accessibility desktop: $*"
  exit 1
}

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-daemon dbus-send xprop "$launcher"; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

# Waits until the file has a line, at most thirty seconds.
await() {
  for _ in $(seq 600); do
    [ -s "$1" ] && [ "$(wc -l <"$1")" -ge 1 ] && return 0
    sleep 0.05
  done
  return 1
}

set -m # every part below in a process group of its own

# -noreset: the server keeps the root window's property when its last client
# leaves; -displayfd: a free display, whatever else runs beside.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
await "$work/display" || fail "the X server did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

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

set +m
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@" &
program=$!
wait "$program"
rc=$?
program=""
exit $rc
