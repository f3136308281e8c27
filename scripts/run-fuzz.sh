#!/usr/bin/env bash
# Builds the fuzz targets with clang (one project, fuzz/, into build-fuzz/; the instrumented conversion core is
# compiled once for all of them, with its archive and XML checks) and runs each for a short fixed time on a
# seed corpus generated here: the zip extraction (build-fuzz/zip/: plain, password-protected, stored and
# hostile archives, bombs among them), the IWB import as the program opens a package, "content.xml" read while it
# is unpacked (build-fuzz/iwb/: documents of the IWB element vocabulary, malformed ones among them, and packages),
# the ".dzv" import (build-fuzz/dzv/: page texts with every recognised shape, groups, references and pictures,
# and whole packages, plain and password-protected), the HID report-descriptor parser and report splitter (build-fuzz/hid/: pen, touch,
# mouse and keep-alive descriptors with reports for them) and the scan of a camera's USB configuration
# descriptor (build-fuzz/uvc/), the on-screen keyboard's layout reader (build-fuzz/keyboard/: the shipped
# layout, a small one, and truncated and oversized ones) and the split of an XML text into its root's children
# against the parse of the whole text (build-fuzz/xml/: native documents, markup in comments, values and
# character data, broken and refused texts).
# The fuzzers run side by side, as many at a time as there are processors (QUILLAN_JOBS caps them), each for
# its own time; their output is kept in build-fuzz/<name>.log and shown whole for a fuzzer that fails.
# Exits non-zero when a fuzzer finds a crash; crash inputs are left in the target's artifacts/ folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${QUILLAN_FUZZ_SECONDS:-30}
iwb_seconds=${QUILLAN_IWB_FUZZ_SECONDS:-25}
dzv_seconds=${QUILLAN_DZV_FUZZ_SECONDS:-25}
hid_seconds=${QUILLAN_HID_FUZZ_SECONDS:-15}
uvc_seconds=${QUILLAN_UVC_FUZZ_SECONDS:-15}
keyboard_seconds=${QUILLAN_KEYBOARD_FUZZ_SECONDS:-10}
xml_split_seconds=${QUILLAN_XML_SPLIT_FUZZ_SECONDS:-15}
. "$root/scripts/ccache-env.sh"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# A build folder configured from another source folder (the fuzz targets were once separate projects)
# would make CMake refuse; start its configuration over.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root/fuzz" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# The zip extraction.
zip_run="$build/zip"
seeds="$zip_run/seeds"
work="$zip_run/seed-work"
rm -rf "$seeds" "$work"
mkdir -p "$seeds" "$work/d/images" "$zip_run/corpus" "$zip_run/artifacts"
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
import struct, sys, zipfile
seeds = sys.argv[1]
with zipfile.ZipFile(seeds + "/hostile.zip", "w") as z:
    z.writestr("ok.txt", "ok")
    z.writestr(zipfile.ZipInfo("../up.txt"), "up")
    z.writestr(zipfile.ZipInfo("/abs.txt"), "abs")
    z.writestr(zipfile.ZipInfo("a\\..\\..\\back.txt"), "back")
with zipfile.ZipFile(seeds + "/bomb.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("zeros.bin", b"\0" * (2 << 20))
# One deflated stream named by two entries: the directory record repeated under another name.
with zipfile.ZipFile(seeds + "/overlap.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.svg", b"<svg/>" * 1000)
with open(seeds + "/overlap.zip", "rb") as f:
    data = f.read()
end = data.rfind(b"PK\x05\x06")
size, offset = struct.unpack("<II", data[end + 12:end + 20])
record = data[offset:offset + size]
directory = record + record[:46] + b"b.svg" + record[46 + 5:]
tail = bytearray(data[end:])
struct.pack_into("<HHII", tail, 8, 2, 2, len(directory), offset)
with open(seeds + "/overlap.zip", "wb") as f:
    f.write(data[:offset] + directory + bytes(tail))
with zipfile.ZipFile(seeds + "/dzv2.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.comment = b"version2.0_0.0"
    z.writestr("page_001.svg", "<svg/>")
PYTHON
rm -rf "$work"

jobs=${QUILLAN_JOBS:-$(nproc)}
fuzzers=()
# fuzz <name> <command...>: starts the fuzzer in the background once fewer than $jobs run.
fuzz() {
  local name=$1
  shift
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  rm -f "$build/$name.status"
  (
    status=0
    "$@" >"$build/$name.log" 2>&1 || status=$?
    echo "$status" >"$build/$name.status"
  ) &
  fuzzers+=("$name")
}

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quillan-unzip-fuzz-XXXXXX")
dzv_sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quillan-dzv-fuzz-XXXXXX")
trap 'rm -rf "$sandbox" "$dzv_sandbox"' EXIT
fuzz unzip env QUILLAN_FUZZ_SANDBOX="$sandbox" "$build/unzip_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$zip_run/artifacts/" -print_final_stats=1 "$zip_run/corpus" "$seeds"

# IWB import as the program opens a package: "content.xml" documents, which the target packs, and packages.
iwb_run="$build/iwb"
iwb_seeds="$iwb_run/seeds"
rm -rf "$iwb_seeds" "$iwb_run/sandbox"
mkdir -p "$iwb_seeds" "$iwb_run/corpus" "$iwb_run/artifacts" "$iwb_run/sandbox"
python3 - "$iwb_seeds" <<'PYTHON'
import sys, zipfile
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
    # Refused before the tree is read: mismatched tags, an entity, numbers the native file cannot hold.
    "mismatched.xml": document(page('<svg:line x1="1"></svg:rect>')),
    "entity.xml": document(page('<svg:textarea>&e;</svg:textarea>')).replace(
        "?>\n", '?>\n<!DOCTYPE iwb [<!ENTITY e "x">]>', 1),
    "numbers.xml": document(page('<svg:rect x="nan" width="1e308" height="-1" transform="rotate(inf)"/>'
                                 '<svg:line x1="inf" y1="0" x2="1" y2="1" stroke-width="-3"/>')),
}
for name, content in samples.items():
    with open(seeds + "/" + name, "w") as f:
        f.write(content)
# Packages as they stand: the sample with the files it refers to, and pages without a size of their own with
# enough drawings (deflated to a few hundred bytes) that their elements are placed on several threads.
def package(name, files):
    with zipfile.ZipFile(seeds + "/" + name, "w", zipfile.ZIP_DEFLATED) as z:
        for entry, content in files.items():
            z.writestr(entry, content)
png = b"\x89PNG\r\n\x1a\n"
package("sample.iwb", {"content.xml": samples["sample.xml"], "images/photo.png": png, "images/bg.png": png,
                       "images/l.png": png, "images/doc.pdf": b"%PDF-1.4\n", "media/clip.mov": b"movie"})
many = "".join('<svg:page><svg:rect id="bg%d" width="%d" height="700"/>%s</svg:page>'
               % (n, 1000 + 10 * n, '<svg:line x1="1" y1="2" x2="30" y2="40"/>' * 150) for n in range(30))
package("many.iwb", {"content.xml": document(many, "".join('<element ref="bg%d" background="true"/>' % n
                                                           for n in range(30)), "0 0 0 0")})
PYTHON
fuzz iwb env QUILLAN_FUZZ_SANDBOX="$iwb_run/sandbox" "$build/iwb_content_fuzzer" -max_total_time="$iwb_seconds" -timeout=20 -rss_limit_mb=2048 -max_len=16384 \
  -dict="$root/fuzz/iwb/iwb.dict" -artifact_prefix="$iwb_run/artifacts/" -print_final_stats=1 \
  "$iwb_run/corpus" "$iwb_seeds"

# The ".dzv" import.
dzv_run="$build/dzv"

dzv_seeds="$dzv_run/seeds"
rm -rf "$dzv_seeds" "$dzv_run/seed-work"
mkdir -p "$dzv_seeds" "$dzv_run/seed-work" "$dzv_run/corpus" "$dzv_run/artifacts"
python3 - "$dzv_seeds" "$dzv_run/seed-work" <<'PYTHON'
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
(cd "$dzv_run/seed-work" && zip -q -P secret "$dzv_seeds/protected.dzv" page_00*.svg pic.png)
rm -rf "$dzv_run/seed-work"
fuzz dzv env QUILLAN_FUZZ_SANDBOX="$dzv_sandbox" "$build/dzv_import_fuzzer" -max_total_time="$dzv_seconds" -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$dzv_run/artifacts/" -print_final_stats=1 "$dzv_run/corpus" "$dzv_seeds"

# HID descriptors and reports: a descriptor (length in 2 bytes, little-endian), then reports (a length byte each).
hid_run="$build/hid"
hid_seeds="$hid_run/seeds"
rm -rf "$hid_seeds"
mkdir -p "$hid_seeds" "$hid_run/corpus" "$hid_run/artifacts"
python3 - "$hid_seeds" <<'PYTHON'
import sys
seeds = sys.argv[1]
pen = ("050d0902a10185010920a100094209440932150025017501950381029505810305010930093126ff7f751095028102c00600ff0901"
       "8510150026ff007508951581020902851195158102c0")
finger = "0922a1020942093215002501750195028102950681030951250f75089501810205010930093126ff7f751095028102050dc0"
touch = ("050d0904a1018501" + finger * 2 + "0954250a75089501810285020955250a75089501b1020600ff09038512150026ff00"
         "7508954e8102c0")
mouse = ("05010902a1010901a10005091901290315002501750195038102950581030501093009311581257f7508950281060601ff0901"
         "750895018102c0c0")
projector = "0600ff0901a10185050902150026ff0075089504b102c0"
pen_record = "01007000010102"
touch_record = "01036400c800" + "00" * 30 + "010202"
samples = {
    "pen": (pen, ["010534122143", "10" + pen_record * 3, "11" + pen_record * 2 + "00" * 7, "0105"]),
    "touch": (touch, ["01" + "03016400c800" * 2 + "02", "12" + touch_record * 2, "0203"]),
    "mouse": (mouse, ["05fd05ab", "07"]),
    "projector": (projector, ["05"]),
}
for name, (descriptor, reports) in samples.items():
    d = bytes.fromhex(descriptor)
    data = len(d).to_bytes(2, "little") + d
    for report in reports:
        r = bytes.fromhex(report)
        data += bytes([len(r)]) + r
    with open(seeds + "/" + name, "wb") as f:
        f.write(data)
PYTHON
fuzz hid "$build/hid_report_fuzzer" -max_total_time="$hid_seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$hid_run/artifacts/" -print_final_stats=1 "$hid_run/corpus" "$hid_seeds"

# The scan of a camera's USB configuration descriptor: seeds of a document camera, an audio function after
# the VideoControl interface, and broken lengths.
uvc_run="$build/uvc"
uvc_seeds="$uvc_run/seeds"
rm -rf "$uvc_seeds"
mkdir -p "$uvc_seeds" "$uvc_run/corpus" "$uvc_run/artifacts"
python3 - "$uvc_seeds" <<'PYTHON'
import sys
seeds = sys.argv[1]
def config(body, extra_total=0):
    total = 9 + len(body) + extra_total
    return bytes([9, 2, total & 0xFF, total >> 8, 2, 1, 0, 0x80, 0xFA]) + bytes(body)
vc = [9, 4, 0, 0, 1, 0x0E, 1, 0, 0]
header = [13, 0x24, 1, 0, 1, 0x33, 0, 0x80, 0x8D, 0x5B, 0, 1, 1]
terminal = [18, 0x24, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x0A, 0x2A, 0x06]
unit = [11, 0x24, 5, 5, 1, 0, 0, 2, 0x43, 0x10, 0]
endpoint = [7, 5, 0x81, 3, 0x10, 0, 6, 5, 0x25, 3, 0x10, 0]
vs = [9, 4, 1, 0, 0, 0x0E, 2, 0, 0]
audio = [9, 4, 2, 0, 0, 1, 1, 0, 0]
samples = {
    "camera": config([8, 0x0B, 0, 2, 0x0E, 3, 0, 0] + vc + header + terminal + unit + endpoint + vs),
    "audio-after": config(vc + header + endpoint + audio + terminal + unit),
    "zero-length": config(vc + [0, 0x24, 2, 3]),
    "overlong": config(vc + terminal[:15] + [40, 0x24, 5]),
    "short-total": config(vc + terminal, 300),
    "size-five": config(vc + [20, 0x24, 2, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5]),
}
for name, content in samples.items():
    with open(seeds + "/" + name, "wb") as f:
        f.write(content)
PYTHON
fuzz uvc "$build/uvc_descriptor_fuzzer" -max_total_time="$uvc_seconds" -timeout=10 -rss_limit_mb=1024 \
  -max_len=4096 -artifact_prefix="$uvc_run/artifacts/" -print_final_stats=1 "$uvc_run/corpus" "$uvc_seeds"

# The on-screen keyboard's layout reader: the shipped layout, a one-key layout, an L-shaped key, and
# layouts cut short or with counts past the limits.
keyboard_run="$build/keyboard"
keyboard_seeds="$keyboard_run/seeds"
rm -rf "$keyboard_seeds"
mkdir -p "$keyboard_seeds" "$keyboard_run/corpus" "$keyboard_run/artifacts"
cp "$root/04_Quillan/ToolBar/resources/DEFKCAP.dat" "$keyboard_seeds/shipped"
python3 - "$keyboard_seeds" <<'PYTHON'
import struct, sys
seeds = sys.argv[1]
header = struct.pack("<8h", 0, 0, 10, 36, 0, 0, 0, 0)
one_key = header + struct.pack("<HHhhH", 1, 0, 10, 12, 0) + struct.pack("<Hhh", 0, 0, 0)
l_shape = header + struct.pack("<HHhhhhH", 1, 1, 20, 30, 40, 5, 0) + struct.pack("<Hhh", 36, 0, 0)
samples = {
    "one-key": one_key,
    "l-shape": l_shape,
    "truncated": one_key[:-3],
    "many-records": header + struct.pack("<H", 0xFFFF),
    "many-keys": header + struct.pack("<HHhhH", 1, 0, 10, 12, 0xFFFF),
    "far-key": header + struct.pack("<HHhhH", 1, 0, 10, 12, 0) + struct.pack("<Hhh", 0, 0, 16000),
}
for name, content in samples.items():
    with open(seeds + "/" + name, "wb") as f:
        f.write(content)
PYTHON
fuzz keyboard "$build/keyboard_layout_fuzzer" -max_total_time="$keyboard_seconds" -timeout=10 -rss_limit_mb=1024 \
  -max_len=8192 -artifact_prefix="$keyboard_run/artifacts/" -print_final_stats=1 "$keyboard_run/corpus" "$keyboard_seeds"

# The split of an XML text into its root's children, against the parse of the whole text.
xml_run="$build/xml"
xml_seeds="$xml_run/seeds"
rm -rf "$xml_seeds"
mkdir -p "$xml_seeds" "$xml_run/corpus" "$xml_run/artifacts"
python3 - "$xml_seeds" <<'PYTHON'
import sys
seeds = sys.argv[1]
root = ('<zam version="1.0" xmlns:zam="urn:x" application="Tavorin" file-type="zam-data" width="10" height="10">')
page = ('<zam:page bg-color="#FFFFFFFF"><zam:polyline points="1,2,3,4" stroke="#FF000000"/>'
        '<zam:g transform="rotate(0)"><zam:line x1="1"/></zam:g></zam:page>')
samples = {
    "native.xml": '<?xml version="1.0" encoding="UTF-8"?>\n' + root + "\n" + page + "\n" + page + "\n</zam>\n",
    "markup.xml": '\ufeff<?xml version="1.0"?><!-- a --><r><!-- <p> --><?pi x?><p a="a>b" b=\'c/>\'>'
                  '<![CDATA[</p>]]><!-- </p> --><q/></p> <p/></r><!-- end -->',
    "nested.xml": "<r><p><p><p/></p>t &amp; &#x41;</p><s></s></r>",
    "broken.xml": "<r><p><!-- a -- b --></p><p></q></r>",
    "doctype.xml": '<!DOCTYPE r [<!ENTITY e "x">]><r><p>&e;</p></r>',
}
for name, content in samples.items():
    with open(seeds + "/" + name, "w", encoding="utf-8") as f:
        f.write(content)
PYTHON
fuzz xml "$build/xml_split_fuzzer" -max_total_time="$xml_split_seconds" -timeout=10 -rss_limit_mb=1024 -max_len=4096 \
  -dict="$root/fuzz/xml/xml.dict" -artifact_prefix="$xml_run/artifacts/" -print_final_stats=1 "$xml_run/corpus" \
  "$xml_seeds"

status=0
wait
for name in "${fuzzers[@]}"; do
  result=$(cat "$build/$name.status" 2>/dev/null || echo 1)
  if [ "$result" = 0 ]; then
    echo "run-fuzz: $name: $(grep -E '^Done [0-9]+ runs' "$build/$name.log" | tail -n 1)"
  else
    echo "run-fuzz: $name failed:"
    cat "$build/$name.log"
    status=1
  fi
done
exit "$status"
