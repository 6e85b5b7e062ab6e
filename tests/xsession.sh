# Sourced by the scripts that run a program on an X server of its own
# (baredisplay.sh, Quorvel/screenreader/atspisession.sh), with the name the
# lines it prints give the surrounding as its first argument. It keeps a work
# folder and the parts it is asked to start, each in a process group of its
# own, and stops them, the program first and then the parts newest first,
# when the script ends, also when it fails or is killed.
set -u
xsession_name=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-x.XXXXXX")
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
  echo "SKIP   : $xsession_name: $*"
  exit 77
}
fail() {
  echo "FAIL!  : $xsession_name: $*"
  exit 1
}

# Waits until the file has a line, at most thirty seconds.
await() {
  for _ in $(seq 600); do
    [ -s "$1" ] && [ "$(wc -l <"$1")" -ge 1 ] && return 0
    sleep 0.05
  done
  return 1
}

# Starts the X server, with the options given besides these, and exports its
# DISPLAY. -displayfd: a free display, whatever else runs beside. The parts
# started after it go into process groups of their own too.
start_x() {
  set -m
  Xvfb -displayfd 3 "$@" -nolisten tcp -screen 0 1280x800x24 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  await "$work/display" || fail "the X server did not start: $(tail -3 "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/display")"
}

# Runs the program with its arguments and ends the script with its status.
run_program() {
  local rc
  set +m
  "$@" &
  program=$!
  wait "$program"
  rc=$?
  program=""
  exit $rc
}
