#!/usr/bin/env bash
# Runs a program on an X server of its own with no window manager, through
# Qt's X11 platform: nothing gives a window the keyboard but the program
# itself, as on a bare X session. The server is stopped when the program
# ends, also when it fails or is killed.
#
# Exit status: the program's own; 77 (skipped) when Xvfb is not installed,
# 1 when it does not start.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-x.XXXXXX")
server=""
program=""
stop() {
  [ -n "$program" ] && kill -TERM "$program" 2>/dev/null
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT HUP

if ! command -v Xvfb >/dev/null; then
  echo "SKIP   : bare display: Xvfb is not installed"
  exit 77
fi

# -displayfd: a free display, whatever else runs beside.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "FAIL!  : bare display: the X server did not start: $(tail -3 "$work/xvfb.log")"
  exit 1
fi
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb

"$@" &
program=$!
wait "$program"
rc=$?
program=""
exit $rc
