# Sourced by the scripts that start the program: wait_for_launch <process id> <log> waits up to 30 s for
# the program's "Quillan launched" in its log; it fails (after writing the log to stderr) when the program
# ended or never launched.
wait_for_launch() {
  local pid=$1 log=$2
  for _ in $(seq 300); do
    grep -q "Quillan launched" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "Quillan launched" "$log" && return 0
  echo "the program did not launch:" >&2
  cat "$log" >&2
  return 1
}
