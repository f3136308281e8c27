#!/usr/bin/env bash
# Installs what is missing, builds everything once, with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/run-asan.sh, into build-asan/), and runs every test headless in that build, after short fuzz runs and
# the threaded tests under ThreadSanitizer, which build their own programs into build-fuzz/ and build-tsan/. The
# time of each phase is printed last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

phase_times=()
phase_name=""
phase_start=0
begin_phase() {
  phase_name=$1
  phase_start=$SECONDS
}
end_phase() {
  phase_times+=("$phase_name $((SECONDS - phase_start)) s")
  phase_name=""
}
print_phase_times() {
  if [ -n "$phase_name" ]; then end_phase; fi
  local line="Phase times:"
  for entry in "${phase_times[@]}"; do line+=" $entry;"; done
  echo "$line total $SECONDS s"
}
trap print_phase_times EXIT

begin_phase install
"$root/scripts/install-deps.sh"
end_phase

begin_phase configure
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=ASan -DQUILLAN_BUILD_TESTS=ON
end_phase
begin_phase build
"$root/scripts/run-asan.sh" --build-only
end_phase

export QT_QPA_PLATFORM=offscreen
# Short fixed-time fuzz runs first, then the threaded tests under ThreadSanitizer, then every test in the
# sanitized build, so that CTest's summary closes the output; a ThreadSanitizer failure fails the run after CTest.
if [ -x "$root/scripts/run-fuzz.sh" ]; then
  begin_phase fuzz
  "$root/scripts/run-fuzz.sh"
  end_phase
fi
begin_phase ThreadSanitizer
tsan_status=0
"$root/scripts/run-tsan.sh" || tsan_status=$?
end_phase

begin_phase tests
status=0
"$root/scripts/run-asan.sh" || status=$?
end_phase
log="$root/build-asan/logs/ctest.log"
# One closing line with the counts: CTest lists skipped tests after its own summary.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
skipped=$(grep -c '(Skipped)$' "$log" || true)
if [ -n "$total" ] && [ -n "$failed" ]; then
  echo "$((total - failed - skipped)) passed, $failed failed, $skipped skipped"
fi
if [ "$status" != 0 ]; then
  echo "The tests failed (scripts/run-asan.sh; logs and sanitizer reports in build-asan/logs/)"
  # Its failed tests and reports again, as the output's tail is often all that is kept: first the failed
  # checks of their output (each with the lines that explain it, the first ones only), then their names.
  grep -A 4 -E ': Failure$|\*\*\*Timeout|^\[  FAILED  \] .*\(' "$log" 2>/dev/null | head -n 40 || true
  sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$log" 2>/dev/null || true
  find "$root/build-asan/logs" \( -name 'asan.*' -o -name 'ubsan.*' \) -printf 'report: %p\n' 2>/dev/null || true
fi
if [ "$tsan_status" != 0 ]; then
  echo "ThreadSanitizer run failed (scripts/run-tsan.sh; logs in build-tsan/logs/)"
  [ "$status" != 0 ] || status=$tsan_status
fi
exit "$status"
