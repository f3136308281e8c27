#!/usr/bin/env bash
# Configures and builds into build/, or into the folder QUILLAN_BUILD_DIR names (Ninja, ccache). Extra
# arguments go to CMake. QUILLAN_JOBS caps the parallel compiles (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/ccache-env.sh"
build=${QUILLAN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "${QUILLAN_JOBS:-$(nproc)}"
