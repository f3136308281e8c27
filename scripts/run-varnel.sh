#!/usr/bin/env bash
# Installs what is missing, builds, and starts the batch converter Varnel (libTarnby lies beside it). It
# builds without the tests into build-app/, as run-quillan.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
QUILLAN_BUILD_DIR="$root/build-app" "$root/scripts/build.sh" -DQUILLAN_BUILD_TESTS=OFF
exec "$root/build-app/DZVConverter/DZVConverter/Varnel" "$@"
