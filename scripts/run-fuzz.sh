#!/usr/bin/env bash
# Builds the zip extraction fuzz target with clang into build-fuzz/ and runs it for a short fixed time
# on a seed corpus generated here (plain, password-protected, stored and hostile archives).
# Exits non-zero when the fuzzer finds a crash; crash inputs are left in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${QUILLAN_FUZZ_SECONDS:-30}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root/fuzz/zip" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Seed corpus.
seeds="$build/seeds"
work="$build/seed-work"
rm -rf "$seeds" "$work"
mkdir -p "$seeds" "$work/d/images" "$build/corpus" "$build/artifacts"
for i in $(seq 1 60); do echo "<path d=\"M $i 0 L 10 10\"/>"; done >"$work/d/page_001.svg"
head -c 1500 /dev/urandom >"$work/d/images/x.png"
printf 'hello\n' >"$work/d/empty-line.txt"
(
  cd "$work"
  zip -q -r "$seeds/plain.zip" d
  zip -q -r -D "$seeds/no-folders.zip" d
  zip -q -r -P secret "$seeds/encrypted.zip" d
  zip -q -r -0 -P secret "$seeds/encrypted-stored.zip" d
  zip -q -r -P other "$seeds/other-password.zip" d
)
python3 - "$seeds" <<'PYTHON'
import sys, zipfile
seeds = sys.argv[1]
with zipfile.ZipFile(seeds + "/hostile.zip", "w") as z:
    z.writestr("ok.txt", "ok")
    z.writestr(zipfile.ZipInfo("../up.txt"), "up")
    z.writestr(zipfile.ZipInfo("/abs.txt"), "abs")
    z.writestr(zipfile.ZipInfo("a\\..\\..\\back.txt"), "back")
with zipfile.ZipFile(seeds + "/bomb.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("zeros.bin", b"\0" * (2 << 20))
with zipfile.ZipFile(seeds + "/dzv2.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.comment = b"version2.0_0.0"
    z.writestr("page_001.svg", "<svg/>")
PYTHON
rm -rf "$work"

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quillan-unzip-fuzz-XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
QUILLAN_FUZZ_SANDBOX="$sandbox" "$build/unzip_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$build/corpus" "$seeds"
