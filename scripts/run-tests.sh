#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DQUILLAN_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
# Short fixed-time fuzz runs first, then the threaded tests under ThreadSanitizer, so that CTest's summary
# closes the output; a ThreadSanitizer failure fails the run after CTest.
if [ -x "$root/scripts/run-fuzz.sh" ]; then "$root/scripts/run-fuzz.sh"; fi
tsan_status=0
"$root/scripts/run-tsan.sh" || tsan_status=$?
cd "$root/build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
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
exit "$status"
