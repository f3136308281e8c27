#!/usr/bin/env bash
# The test command's build of the whole code and its test run (scripts/run-tests.sh calls it; its fuzz and
# ThreadSanitizer phases build apart, into build-fuzz/ and build-tsan/), and the way to run some of it again. It
# builds with AddressSanitizer and UndefinedBehaviorSanitizer (the ASan build type of CMakeLists.txt: gcc
# -fsanitize=address,undefined, light optimisation, line tables) into build-asan/ and runs the tests there in one
# CTest run. Without leading folders it builds everything and runs every test, the whole programs on their private
# X servers and desktops included; with leading folders under tests/ it builds the programs defined there (with
# what they need) and runs only their tests.
#   scripts/run-asan.sh                  # everything
#   scripts/run-asan.sh -R EndToEnd      # further arguments go to CTest (here: only the matching tests)
#   scripts/run-asan.sh conversion/dzv conversion/legacy -R Zip  # leading folders under tests/: only theirs
#   scripts/run-asan.sh --build-only     # the build alone (first argument)
# Any report of either sanitizer fails the run, also one from a process a test starts and whose end the
# test does not look at: each report is written to build-asan/logs/ and shown after CTest. Memory still
# held at exit is not reported. QUILLAN_JOBS caps the parallel compiles and tests (default: the number of
# processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
jobs=${QUILLAN_JOBS:-$(nproc)}
build_only=0
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
folders=()
while [ $# -gt 0 ] && [[ $1 != -* ]] && [ -f "$root/tests/${1%/}/CMakeLists.txt" ]; do
  folders+=("${1%/}")
  shift
done
. "$root/scripts/ccache-env.sh"

# Configured once; Ninja configures again by itself when a CMake file changes.
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=ASan' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=ASan -DQUILLAN_BUILD_TESTS=ON >/dev/null
fi
logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
# Each folder's own target builds every program defined under it and what they need. The build's output is
# shown whole when it fails; otherwise its own warnings and its last step, without the lines of progress.
targets=()
for folder in "${folders[@]}"; do targets+=(--target "tests/$folder/all"); done
cmake --build "$build" --parallel "$jobs" "${targets[@]}" >"$logs/build.log" 2>&1 || {
  cat "$logs/build.log"
  exit 1
}
grep -v '^\[[0-9]*/[0-9]*\] ' "$logs/build.log" || true
tail -n 1 "$logs/build.log"
if [ "$build_only" = 1 ]; then exit 0; fi
export ASAN_OPTIONS="log_path=$logs/asan detect_leaks=0 strict_init_order=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="log_path=$logs/ubsan print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"

tests="$build"
excluded=()
if [ ${#folders[@]} -gt 0 ]; then
  # One CTest run over the chosen folders' entries only (the build's root would list every folder's), so that
  # their tests share the processors: a test list of its own that takes in those folders.
  tests="$build/selected-tests"
  rm -rf "$tests"
  mkdir -p "$tests"
  for folder in "${folders[@]}"; do echo "subdirs(\"$build/tests/$folder\")"; done >"$tests/CTestTestfile.cmake"
  # The X server of the tests that need one: its set-up entry belongs to the tests of tests/ itself, which
  # CTest leaves out when it runs the chosen folders' alone.
  xvfb_state="$build/xvfb"
  "$root/tests/xvfb-fixture.sh" start "$xvfb_state" >/dev/null
  trap '"$root/tests/xvfb-fixture.sh" stop "$xvfb_state"' EXIT
  # The install steps install every program, most of which this build leaves out.
  excluded=(-E '^quillan_(desktop_entry_installs|install_step_|moved_install_)')
fi

# CTest's output without its thousand lines of started and passed tests; the whole is kept in the logs.
set +e
ctest --test-dir "$tests" --output-on-failure --parallel "$jobs" --timeout 900 "${excluded[@]}" "$@" 2>&1 |
  tee "$logs/ctest.log" | grep --line-buffered -v -E '^ *Start +[0-9]+: | Passed +[0-9.]+ sec$'
status=${PIPESTATUS[0]}
set -e

reports=$(find "$logs" -name 'asan.*' -o -name 'ubsan.*' | sort)
# A report that went to a test's own output instead (UndefinedBehaviorSanitizer's runtime writes there).
if grep -q -E 'runtime error: |ERROR: AddressSanitizer|SUMMARY: (Address|UndefinedBehavior)Sanitizer' "$logs/ctest.log"; then
  echo "run-asan: a sanitizer's report in $logs/ctest.log"
  status=1
fi
if [ -n "$reports" ]; then
  for report in $reports; do
    echo "run-asan: report in $report:"
    cat "$report"
  done
  status=1
fi
if [ "$status" = 0 ]; then
  echo "run-asan: the tests${folders[*]:+ of ${folders[*]}} passed under AddressSanitizer and UndefinedBehaviorSanitizer"
fi
exit "$status"
