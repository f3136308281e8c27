#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short fixed time on a seed corpus generated here:
# the zip extraction (build-fuzz/: plain, password-protected, stored and hostile archives) and the ".dzv"
# import (build-fuzz-dzv/: page texts with every recognised shape, groups, references and pictures, and
# whole packages, plain and password-protected).
# Exits non-zero when a fuzzer finds a crash; crash inputs are left in the build folder's artifacts/.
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
dzv_sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quillan-dzv-fuzz-XXXXXX")
trap 'rm -rf "$sandbox" "$dzv_sandbox"' EXIT
QUILLAN_FUZZ_SANDBOX="$sandbox" "$build/unzip_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$build/corpus" "$seeds"

# The ".dzv" import.
dzv_build="$root/build-fuzz-dzv"
dzv_seconds=${QUILLAN_DZV_FUZZ_SECONDS:-25}
cmake -S "$root/fuzz/dzv" -B "$dzv_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$dzv_build" --parallel "$(nproc)"

dzv_seeds="$dzv_build/seeds"
rm -rf "$dzv_seeds" "$dzv_build/seed-work"
mkdir -p "$dzv_seeds" "$dzv_build/seed-work" "$dzv_build/corpus" "$dzv_build/artifacts"
python3 - "$dzv_seeds" "$dzv_build/seed-work" <<'PYTHON'
import os, sys, zipfile
seeds, work = sys.argv[1], sys.argv[2]
marker = "stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;stroke-width:3"
def path(d, style, transform=""):
    t = f' transform="{transform}"' if transform else ""
    return f'<path d="{d}" style="{style}"{t}/>'
def page(defs, content, root='version="1.1" width="1920pt" height="1200pt"'):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'{root}><defs>{defs}</defs><g>{content}</g></svg>\n')
filled = "fill-rule:nonzero;fill:rgb(100%,0%,0%);fill-opacity:0.5"
stroke = "fill:none;stroke:rgb(0%,0%,100%);stroke-opacity:1;stroke-width:2;stroke-linecap:round"
shapes = page("", path("M 0 0 L 10 5 L 20 0 L 30 5", stroke)
                  + path("M 5 5 L 50 50 Z", stroke, "matrix(0.866,0.5,-0.5,0.866,10,20)")
                  + path("M 50 0 L 100 80 L 0 80 Z", filled)
                  + path("M 0 0 L 40 0 L 40 30 L 0 30 Z", filled, "matrix(2,0,0,2,5,5)")
                  + path("M 15 0 C 30 0 30 30 15 30 C 0 30 0 0 15 0 Z", "fill:none;stroke:rgb(255,0,0)"))
definitions = page('<image id="img" width="40" height="30" xlink:href="pic.png"/>'
                   '<image id="bg" width="1280" height="800" xlink:href="images/cache_pic.png"/>'
                   '<image id="thumb" xlink:href="ThumbnailCache/t.png"/>'
                   '<pattern id="pat" patternTransform="matrix(0,1,-1,0,0,0)"><use xlink:href="#img"/></pattern>'
                   '<g id="grp">' + path("M 0 0 L 10 0 L 10 10 L 0 10 Z", filled) + path("M 0 0 L 10 10", stroke)
                   + '</g><clipPath><path d="M 0 0 L 1 1"/></clipPath>',
                   '<use xlink:href="#grp" transform="matrix(1,0,0,1,100,50)"/>'
                   '<use xlink:href="#grp" transform="matrix(0,1,-1,0,0,0)"/><use xlink:href="#bg"/>'
                   + path("M 0 0 L 40 0 L 40 30 L 0 30 Z", "fill:url(#pat)")
                   + path("M 0 0 L 40 0 L 40 30 L 0 30 Z", "fill:url(#missing)"))
markers = page("", path("M 1 2 L 3 4 L 5 6", marker, "matrix(1,0,0,1,5,5)")
                   + path("M 0 0 L 1 0 L 1 1 L 0 1 L 0 0 Z", "stroke:none")
                   + path("M 9 9 L 8 8 Z", "stroke:rgb(0%,100%,0%)"))
hostile = page('<image id="up" xlink:href="../../up.png"/>', path("M 0 0 L 4 0 L 4 4 L 0 4 Z", "fill:url(#up)")
               + path("M 0 0 L 4 0 L 4 4 L 0 4 Z", "fill:none", "matrix(1,0)") + "<g>" * 40 + "</g>" * 40)
texts = {"shapes": shapes, "definitions": definitions, "markers": markers, "hostile": hostile,
         "three-pages": "\n--page--\n".join([shapes, definitions, markers])}
for name, text in texts.items():
    with open(os.path.join(seeds, name + ".txt"), "w") as f:
        f.write(text)
os.makedirs(os.path.join(work, "images"), exist_ok=True)
for i, text in enumerate([shapes, definitions, markers], 1):
    with open(os.path.join(work, f"page_00{i}.svg"), "w") as f:
        f.write(text)
with open(os.path.join(work, "pic.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
with zipfile.ZipFile(os.path.join(seeds, "package.dzv"), "w", zipfile.ZIP_STORED) as z:
    for name in sorted(os.listdir(work)):
        if name.endswith(".svg") or name.endswith(".png"):
            z.write(os.path.join(work, name), name)
PYTHON
(cd "$dzv_build/seed-work" && zip -q -P secret "$dzv_seeds/protected.dzv" page_00*.svg pic.png)
rm -rf "$dzv_build/seed-work"
QUILLAN_FUZZ_SANDBOX="$dzv_sandbox" "$dzv_build/dzv_import_fuzzer" -max_total_time="$dzv_seconds" -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$dzv_build/artifacts/" -print_final_stats=1 "$dzv_build/corpus" "$dzv_seeds"
