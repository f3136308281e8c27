#!/usr/bin/env bash
# Builds the test programs of the application (every program under tests/04_Quillan/, among them the
# end-to-end tests, the quit tests and the desktop smoke tests, with the program Quillan and the stand-ins
# they start), of the conversion engine (tests/conversion/engine) and of the IWB import (tests/conversion/iwb)
# with AddressSanitizer and UndefinedBehaviorSanitizer (gcc -fsanitize=address,undefined) into build-asan/,
# and runs every CTest entry of those folders in one CTest run, the whole programs on their private X servers
# included. Other folders under tests/ are run when named first (the other imports' folders also pass).
#   scripts/run-asan.sh                  # every test of those folders
#   scripts/run-asan.sh -R EndToEnd      # further arguments go to CTest (here: only the matching tests)
#   scripts/run-asan.sh conversion/dzv conversion/legacy -R Zip  # leading folders under tests/: only theirs
# Any report of either sanitizer fails the run, also one from a process a test starts and whose end the
# test does not look at: each report is written to build-asan/logs/ and shown after CTest. Memory still
# held at exit is not reported. QUILLAN_JOBS caps the parallel compiles and tests (default: the number of
# processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
jobs=${QUILLAN_JOBS:-$(nproc)}
folders=()
while [ $# -gt 0 ] && [[ $1 != -* ]] && [ -f "$root/tests/${1%/}/CMakeLists.txt" ]; do
  folders+=("${1%/}")
  shift
done
if [ ${#folders[@]} = 0 ]; then
  folders=(04_Quillan conversion/engine conversion/iwb)
fi
. "$root/scripts/ccache-env.sh"

# Light optimisation and line tables only: reports keep their file and line, the build stays short. The
# first undefined behaviour ends the process as an address fault does.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=ASan -DQUILLAN_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS_ASAN="$flags" -DCMAKE_CXX_FLAGS_ASAN="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_ASAN="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS_ASAN="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS_ASAN="-fsanitize=address,undefined" >/dev/null
logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
# Each folder's own target builds every program defined under it and what they need. The build's output is
# shown when it fails; otherwise its last step only.
targets=()
for folder in "${folders[@]}"; do targets+=("tests/$folder/all"); done
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" >"$logs/build.log" 2>&1 || {
  cat "$logs/build.log"
  exit 1
}
tail -n 1 "$logs/build.log"
export ASAN_OPTIONS="log_path=$logs/asan detect_leaks=0 strict_init_order=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="log_path=$logs/ubsan print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"

# One CTest run over the chosen folders' entries only (the build's root would list every folder's), so that
# their tests share the processors: a test list of its own that takes in those folders.
selection="$build/selected-tests"
rm -rf "$selection"
mkdir -p "$selection"
for folder in "${folders[@]}"; do echo "subdirs(\"$build/tests/$folder\")"; done >"$selection/CTestTestfile.cmake"

# The X server of the tests that need one: its set-up entry belongs to the tests of tests/ itself, which
# CTest leaves out when it runs the chosen folders' alone.
xvfb_state="$build/xvfb"
"$root/tests/xvfb-fixture.sh" start "$xvfb_state" >/dev/null
trap '"$root/tests/xvfb-fixture.sh" stop "$xvfb_state"' EXIT

# CTest's output without its thousand lines of started and passed tests; the whole is kept in the logs.
set +e
# The install steps install every program, most of which this build leaves out; they run in the test phase.
ctest --test-dir "$selection" --output-on-failure --parallel "$jobs" --timeout 900 \
  -E '^quillan_(desktop_entry_installs|install_step_|moved_install_)' "$@" 2>&1 |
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
  echo "run-asan: the tests of ${folders[*]} passed under AddressSanitizer and UndefinedBehaviorSanitizer"
fi
exit "$status"
