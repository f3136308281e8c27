#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short fixed time on a seed corpus generated here:
# the zip extraction (build-fuzz/: plain, password-protected, stored and hostile archives) and the IWB
# import's reading of "content.xml" (build-fuzz-iwb/: documents of the IWB element vocabulary).
# Exits non-zero when a fuzzer finds a crash; crash inputs are left in the build folder's artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${QUILLAN_FUZZ_SECONDS:-30}
iwb_seconds=${QUILLAN_IWB_FUZZ_SECONDS:-25}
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

# IWB import: "content.xml" documents through the IWB readers.
iwb_build="$root/build-fuzz-iwb"
cmake -S "$root/fuzz/iwb" -B "$iwb_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$iwb_build" --parallel "$(nproc)"
iwb_seeds="$iwb_build/seeds"
rm -rf "$iwb_seeds"
mkdir -p "$iwb_seeds" "$iwb_build/corpus" "$iwb_build/artifacts"
python3 - "$iwb_seeds" <<'PYTHON'
import sys
seeds = sys.argv[1]
def document(pages, records="", viewbox="0 0 1280 800", root='version="1.0" xmlns:svg="http://www.w3.org/2000/svg"'):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<iwb %s><svg:svg viewbox="%s"><svg:pageset>%s'
            '</svg:pageset></svg:svg>%s</iwb>' % (root, viewbox, pages, records))
def page(elements, width="1280", height="800"):
    return '<svg:page width="%s" height="%s">%s</svg:page>' % (width, height, elements)
shapes = (
    '<svg:rect id="bg" width="1280" height="800" fill="#FFFFEE"/>'
    '<svg:polyline id="p" points="10,10 50,60 90,20" stroke="#FF0000" stroke-width="4" transform="translate(5,5)"/>'
    '<svg:line id="l" x1="1" y1="2" x2="30" y2="40" stroke="#0000FF" stroke-opacity="0.5"/>'
    '<svg:rect id="r" x="100" y="100" width="200" height="100" fill="#00FF00" transform="rotate(30,200,150)"/>'
    '<svg:polygon id="g" points="300,300 400,300 350,380" fill="#0000FF"/>'
    '<svg:circle id="c" cx="600" cy="200" r="50" stroke-width="2"/>'
    '<svg:ellipse id="e" cx="200" cy="200" rx="80" ry="40" transform="rotate(20)"/>')
media = (
    '<svg:image id="i" xlink:href="/images/photo.png" x="10" y="400" width="320" height="240"/>'
    '<svg:image id="b" xlink:href="images/bg.png" x="0" y="0" width="400" height="300"/>'
    '<svg:video id="v" xlink:href="media/clip.mov" width="320" height="240"/>'
    '<svg:a id="a" xlink:href="images/doc.pdf"><svg:textarea id="at" x="8" y="5" width="200" height="40" '
    'font-size="18">Open <svg:tspan fill="#0000FF">notes</svg:tspan></svg:textarea>'
    '<svg:image xlink:href="images/l.png" width="9" height="9"/></svg:a>')
text = ('<svg:textarea id="t" x="700" y="300" width="300" height="120" font-family="Nowhere Sans" fill="#FFFF00">'
        'Lead <svg:tspan fill="#FF0000" font-weight="bold">Hello<svg:tspan font-size="13">!</svg:tspan></svg:tspan>'
        '<svg:tbreak/><svg:tspan><![CDATA[a & <b>]]></svg:tspan></svg:textarea>')
records = ('<element ref="bg" background="true"/><iwb:element ref="b" background="true" '
           'background-posture="scaled-to-fit"/><element ref="l" stroke-lineshape-end="arrow"/>'
           '<group><element ref="p"/><element ref="l"/></group><iwb:group><iwb:element ref="i"/>'
           '<iwb:element ref="t"/></iwb:group>')
samples = {
    "sample.xml": document(page(shapes) + page(media + text), records),
    "prefixed.xml": document(page(shapes + text), records.replace("<element", "<iwb:element")),
    "tall.xml": document(page(media, "800", "3000") + "<!-- note -->", records),
    "unsized.xml": document("<svg:page>%s</svg:page>" % shapes, records, "0 0 1024 768"),
    "broken.xml": document(page('<svg:line x1="a"/><svg:polygon points="1,1"/>')),
    "skeleton.xml": document(""),
}
for name, content in samples.items():
    with open(seeds + "/" + name, "w") as f:
        f.write(content)
PYTHON
"$iwb_build/iwb_content_fuzzer" -max_total_time="$iwb_seconds" -timeout=20 -rss_limit_mb=2048 -max_len=16384 \
  -dict="$root/fuzz/iwb/iwb.dict" -artifact_prefix="$iwb_build/artifacts/" -print_final_stats=1 \
  "$iwb_build/corpus" "$iwb_seeds"
