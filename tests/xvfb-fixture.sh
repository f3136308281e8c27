#!/usr/bin/env bash
# The private X server of the tests that need one.
#   xvfb-fixture.sh start <folder>  starts Xvfb on a free display; writes the display number to
#                                   <folder>/display and the server's process id to <folder>/pid
#   xvfb-fixture.sh stop <folder>   stops the server started there
set -euo pipefail
state=$2

stop() {
  if [ -f "$state/pid" ]; then
    pid=$(cat "$state/pid")
    # Only our server: the id may have been reused since, also by another Xvfb. Ours carries the
    # state folder in its environment.
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "QUILLAN_XVFB_STATE=$state"; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do [ -e "/proc/$pid" ] || break; sleep 0.1; done
    fi
    rm -f "$state/pid"
  fi
  rm -f "$state/display"
}

case $1 in
start)
  mkdir -p "$state"
  stop # a server left by an interrupted run
  # Xvfb writes the display number it chose to descriptor 3 once it accepts clients. Its output
  # goes to a log, so CTest does not wait for it.
  QUILLAN_XVFB_STATE=$state setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$state/display" >"$state/xvfb.log" 2>&1 </dev/null &
  echo $! >"$state/pid"
  for _ in $(seq 200); do
    if grep -q '^[0-9][0-9]*$' "$state/display" 2>/dev/null; then
      echo "Xvfb on :$(cat "$state/display")"
      exit 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$state/xvfb.log" >&2 || true
  stop
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop <folder>" >&2
  exit 2
  ;;
esac
