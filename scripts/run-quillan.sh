#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main application. It builds without the tests into its
# own folder, build-app/, so that the test command's build-asan/ keeps its configuration and test programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
QUILLAN_BUILD_DIR="$root/build-app" "$root/scripts/build.sh" -DQUILLAN_BUILD_TESTS=OFF
exec "$root/build-app/04_Quillan/App/Quillan" "$@"
