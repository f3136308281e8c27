#!/usr/bin/env bash
# Builds the given test programs and only the libraries they need with ThreadSanitizer (gcc -fsanitize=thread)
# into build-tsan/, and runs them, each split into as many parallel shards as there are processors. Without
# arguments it runs every program whose code starts threads: the platform foundation's (run-loop threads, serial
# queues, the main-thread hand-off), the input and media layers', the conversion engine's and its packing's, the
# documents' with and without their windows, the pen and touch arrangers' and event handler's, the system
# cursor's event tap, the camera's and its recording's, the usage sender's, the PDF plug-in's, libTarnby's and
# Varnel's session. Later subsystems with threads of their own add their programs to the default list below.
#   scripts/run-tsan.sh                          # the default programs
#   scripts/run-tsan.sh conversion_engine_tests  # only these
# A report of ThreadSanitizer fails the run; scripts/tsan-suppressions.txt silences only what Qt's own
# libraries, which are not instrumented, do themselves. Logs are kept in build-tsan/logs/. QUILLAN_JOBS caps
# the parallel compiles and test shards (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
programs=("$@")
jobs=${QUILLAN_JOBS:-$(nproc)}
if [ ${#programs[@]} -eq 0 ]; then
  programs=(platform_foundation_tests platform_input_tests platform_media_tests conversion_engine_tests
    conversion_engine_zip_tests quillan_document_tests quillan_document_window_tests
    quillan_cursorcontroller_thread_tests quillan_systemcursor_tests quillan_camera_tests
    quillan_movie_recording_tests quillan_usage_sender_tests test_conversion_iwb_threads folimo_tests tarnby_tests
    varnel_core_tests)
fi
. "$root/scripts/ccache-env.sh"

# Light optimisation and line tables only: reports keep their file and line, the build stays short.
flags="-fsanitize=thread -O1 -g1 -Wno-tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=TSan -DQUILLAN_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS_TSAN="$flags" -DCMAKE_CXX_FLAGS_TSAN="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_TSAN=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS_TSAN=-fsanitize=thread >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${programs[@]}"

logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
shards=$jobs
export QT_QPA_PLATFORM=offscreen
# Qt's own event loop rather than GLib's, a fixed time zone and no cache of thread stacks: GLib's allocator,
# the C library's time zone state and its reuse of a finished thread's stack (with the thread-local storage
# of libraries loaded later, such as the one of Qt's JPEG plug-in) synchronise in ways ThreadSanitizer
# cannot see, and the tests depend on none of them.
export QT_NO_GLIB=1 TZ=UTC GLIBC_TUNABLES=glibc.pthread.stack_cache_size=0
export TSAN_OPTIONS="suppressions=$root/scripts/tsan-suppressions.txt second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
status=0
for program in "${programs[@]}"; do
  executable=$(find "$build/tests" -type f -name "$program" -perm -u+x | head -n 1)
  if [ -z "$executable" ]; then
    echo "run-tsan: no test program $program" >&2
    status=1
    continue
  fi
  pids=()
  for ((shard = 0; shard < shards; shard++)); do
    (
      cd "$(dirname "$executable")"
      GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$executable" --gtest_brief=1 \
        >"$logs/$program.$shard.log" 2>&1
    ) &
    pids+=($!)
  done
  passed=1
  for ((shard = 0; shard < shards; shard++)); do
    if ! wait "${pids[$shard]}"; then
      echo "run-tsan: $program shard $shard failed:"
      cat "$logs/$program.$shard.log"
      passed=0
      status=1
    fi
  done
  if [ "$passed" = 1 ]; then echo "run-tsan: $program passed under ThreadSanitizer"; fi
done
exit "$status"
