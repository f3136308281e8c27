#!/usr/bin/env bash
# Configures and builds into build/, or into the folder QUILLAN_BUILD_DIR names (Ninja, ccache). Extra
# arguments go to CMake. QUILLAN_JOBS caps the parallel compiles (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths inside the tree are hashed relative to it, so copies of the tree in other folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Lets ccache cache the objects compiled with a precompiled header.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
build=${QUILLAN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "${QUILLAN_JOBS:-$(nproc)}"
