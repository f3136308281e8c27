#!/usr/bin/env bash
# Starts the program on the fixture's X server with a scratch home, waits until it has launched,
# sends the signal (INT or TERM) and expects it to end through the termination road with status 0,
# having logged the values of its tuning file.
#   quits-on-signal.sh <program> <display file> <signal>
set -euo pipefail
. "$(dirname "$0")/launch-wait.sh"
program=$1
display=$(cat "$2")
signal=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillan-sigint-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
log=$scratch/log

HOME=$scratch QT_FORCE_STDERR_LOGGING=1 XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config DISPLAY=:$display \
  QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
pid=$!
if ! wait_for_launch "$pid" "$log"; then
  kill "$pid" 2>/dev/null || true
  exit 1
fi
kill -"$signal" "$pid"
status=0
wait "$pid" || status=$?
cat "$log"
if [ "$status" != 0 ]; then
  echo "exit status $status, expected 0" >&2
  exit 1
fi
grep -q "ThresholdDragLength : 20.000000" "$log"
grep -q "applicationShouldTerminate: now" "$log"
