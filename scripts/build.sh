#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache). Extra arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths inside the tree are hashed relative to it, so copies of the tree in other folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Lets ccache cache the objects compiled with a precompiled header.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
cmake -S "$root" -B "$root/build" -G Ninja "$@"
cmake --build "$root/build" --parallel "$(nproc)"
