#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless. The tests build in the Check
# configuration (light optimisation, line tables; see CMakeLists.txt). The time of each phase is printed last.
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

configuration=(-DQUILLAN_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Check)
begin_phase configure
cmake -S "$root" -B "$root/build" -G Ninja "${configuration[@]}"
end_phase
begin_phase build
"$root/scripts/build.sh" "${configuration[@]}" >"$root/build/build.log" 2>&1 || {
  cat "$root/build/build.log"
  exit 1
}
# The build's own warnings and the last step, without the thousand lines of progress.
grep -v '^\[[0-9]*/[0-9]*\] ' "$root/build/build.log" || true
tail -n 1 "$root/build/build.log"
end_phase

export QT_QPA_PLATFORM=offscreen
# Short fixed-time fuzz runs first, then the threaded tests under ThreadSanitizer and the tests of the
# application, the conversion engine and the IWB import under AddressSanitizer and
# UndefinedBehaviorSanitizer, so that CTest's summary closes the output; a sanitizer's failure fails the run
# after CTest.
if [ -x "$root/scripts/run-fuzz.sh" ]; then
  begin_phase fuzz
  "$root/scripts/run-fuzz.sh"
  end_phase
fi
begin_phase ThreadSanitizer
tsan_status=0
"$root/scripts/run-tsan.sh" || tsan_status=$?
end_phase
begin_phase AddressSanitizer
asan_status=0
"$root/scripts/run-asan.sh" || asan_status=$?
end_phase

begin_phase tests
cd "$root/build"
log=$(mktemp)
trap 'rm -f "$log"; print_phase_times' EXIT
set +e
# The desktop smoke tests ran whole in the sanitizers' phase; they take a desktop each, one after another.
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -LE window-manager 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
end_phase
# One closing line with the counts: CTest lists skipped tests after its own summary.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
skipped=$(grep -c '(Skipped)$' "$log" || true)
if [ -n "$total" ] && [ -n "$failed" ]; then
  echo "$((total - failed - skipped)) passed, $failed failed, $skipped skipped"
fi
if [ "$tsan_status" != 0 ]; then
  echo "ThreadSanitizer run failed (scripts/run-tsan.sh; logs in build-tsan/logs/)"
  [ "$status" != 0 ] || status=$tsan_status
fi
if [ "$asan_status" != 0 ]; then
  echo "AddressSanitizer and UndefinedBehaviorSanitizer run failed (scripts/run-asan.sh; logs in build-asan/logs/)"
  # Its failed tests and reports again, as the output's tail is often all that is kept: first the failed
  # checks of their output (each with the lines that explain it, the first ones only), then their names.
  grep -A 4 -E ': Failure$|\*\*\*Timeout|^\[  FAILED  \] .*\(' "$root/build-asan/logs/ctest.log" 2>/dev/null |
    head -n 40 || true
  sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$root/build-asan/logs/ctest.log" 2>/dev/null || true
  find "$root/build-asan/logs" \( -name 'asan.*' -o -name 'ubsan.*' \) -printf 'report: %p\n' 2>/dev/null || true
  [ "$status" != 0 ] || status=$asan_status
fi
exit "$status"
