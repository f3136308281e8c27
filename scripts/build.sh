#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache). Extra arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
cmake -S "$root" -B "$root/build" -G Ninja "$@"
cmake --build "$root/build" --parallel "$(nproc)"
