#!/usr/bin/env bash
# Runs a command on a private desktop: Xvfb (1920 x 1080) with a window manager and a compositing
# manager, on a private session bus.
#   window-manager-session.sh <desktop> <command> [arguments...]
# <desktop>: openbox (with xcompmgr), openbox-alone (openbox without a compositing manager), xfwm4
# (with its own compositor) or none (Xvfb alone).
# The command gets DISPLAY and QUILLAN_WINDOW_MANAGER=<desktop>; it waits itself until the window
# manager and the compositor have taken the screen. Everything started here ends with the command.
set -euo pipefail
desktop=$1
shift
# First onto a private session bus, which the whole run shares.
if [ "${QUILLAN_IN_SESSION_BUS:-}" != 1 ]; then
  export QUILLAN_IN_SESSION_BUS=1
  exec dbus-run-session -- "$0" "$desktop" "$@"
fi
state=$(mktemp -d "${TMPDIR:-/tmp}/quillan-desktop.XXXXXX")
pids=()
# The window manager and the compositor end before the X server (xfwm4 whose display went first could
# hang on its way out); whatever has not ended 5 s after being asked is killed.
cleanup() {
  local index pid
  for ((index = ${#pids[@]} - 1; index >= 0; index--)); do
    pid=${pids[index]}
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$state"
}
trap cleanup EXIT

# Xvfb writes the display number it chose to descriptor 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$state/display" >"$state/xvfb.log" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 200); do
  grep -q '^[0-9][0-9]*$' "$state/display" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q '^[0-9][0-9]*$' "$state/display" 2>/dev/null; then
  echo "Xvfb did not start:" >&2
  cat "$state/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$state/display")"
export QUILLAN_WINDOW_MANAGER=$desktop
# No accessibility bus for the desktop's programs.
export NO_AT_BRIDGE=1

run() {
  case $desktop in
  openbox)
    openbox --sm-disable >"$state/wm.log" 2>&1 &
    pids+=($!)
    xcompmgr >"$state/compositor.log" 2>&1 &
    pids+=($!)
    ;;
  openbox-alone)
    openbox --sm-disable >"$state/wm.log" 2>&1 &
    pids+=($!)
    ;;
  xfwm4)
    # xfwm4 reads its settings through xfconfd on the session bus; its compositor is its own.
    xfwm4 --compositor=on --sm-client-disable >"$state/wm.log" 2>&1 &
    pids+=($!)
    ;;
  none) ;;
  *)
    echo "unknown desktop: $desktop" >&2
    exit 2
    ;;
  esac
  status=0
  "$@" || status=$?
  if [ "$status" != 0 ] && [ -s "$state/wm.log" ]; then
    echo "--- window manager's log" >&2
    cat "$state/wm.log" >&2
  fi
  return "$status"
}

run "$@"
