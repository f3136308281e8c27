#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DQUILLAN_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
# Short fixed-time fuzz runs first, so that CTest's summary closes the output.
if [ -x "$root/scripts/run-fuzz.sh" ]; then "$root/scripts/run-fuzz.sh"; fi
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
