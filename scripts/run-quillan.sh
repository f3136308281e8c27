#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DQUILLAN_BUILD_TESTS=OFF
exec "$root/build/04_Quillan/App/Quillan" "$@"
