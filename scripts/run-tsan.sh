#!/usr/bin/env bash
# Builds the given test programs, and only the libraries they need, with ThreadSanitizer into build-tsan/ and runs
# them. Without arguments it runs the programs of the threads that exist: the pen and touch arrangers' and event
# handler's (quillan_cursorcontroller_thread_tests).
#   scripts/run-tsan.sh                                        # the default programs
#   scripts/run-tsan.sh quillan_cursorcontroller_thread_tests  # only these
# A report of ThreadSanitizer fails the run. Logs are kept in build-tsan/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(quillan_cursorcontroller_thread_tests)
fi
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

flags="-fsanitize=thread -O1 -g1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=TSan -DQUILLAN_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS_TSAN="$flags" -DCMAKE_CXX_FLAGS_TSAN="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_TSAN=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS_TSAN=-fsanitize=thread >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${programs[@]}"

logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for program in "${programs[@]}"; do
  executable=$(find "$build/tests" -type f -name "$program" -perm -u+x | head -n 1)
  if [ -z "$executable" ]; then
    echo "run-tsan: no test program $program" >&2
    status=1
    continue
  fi
  if "$executable" --gtest_brief=1 >"$logs/$program.log" 2>&1; then
    echo "run-tsan: $program passed"
  else
    echo "run-tsan: $program failed:"
    cat "$logs/$program.log"
    status=1
  fi
done
exit "$status"
