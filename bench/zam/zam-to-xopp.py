#!/usr/bin/env python3
"""Writes the pages of a ".zam" of pen strokes as a Xournal++ document (".xopp", gzipped XML) of the same
content: the same page size, and per page the same strokes in the same order with the same points (as the
".zam" keeps them, six decimals), width and colour, on a plain white background. The benchmark's open of
the ".zam" is compared with the open of this file by Xournal++ (see docs/benchmarks.md).

    zam-to-xopp.py whiteboard-100.zam whiteboard-100.xopp
"""

import gzip
import sys
import xml.etree.ElementTree as ElementTree
import zipfile


def xopp_colour(zam_colour):
    """"#AARRGGBB" of the native format as Xournal++'s "#RRGGBBAA"."""
    digits = zam_colour.lstrip("#")
    return "#" + digits[2:8] + digits[0:2]


def local_name(element):
    """The element's name without its namespace ("zam:page" is read as "{...}page")."""
    return element.tag.rsplit("}", 1)[-1]


def main(source, target):
    with zipfile.ZipFile(source) as archive:
        root = ElementTree.fromstring(archive.read("data/content.xml"))
    width = float(root.get("width"))
    height = float(root.get("height"))
    with gzip.open(target, "wt", encoding="utf-8", compresslevel=6) as out:
        out.write('<?xml version="1.0" standalone="no"?>\n<xournal creator="Xournal++ 1.1.3" fileversion="4">\n')
        out.write("<title>Xournal++ document - see https://github.com/xournalpp/xournalpp</title>\n")
        for page in (child for child in root if local_name(child) == "page"):
            out.write(f'<page width="{width:.6f}" height="{height:.6f}">\n')
            out.write('<background type="solid" color="#ffffffff" style="plain"/>\n<layer>\n')
            for stroke in (child for child in page if local_name(child) == "polyline"):
                numbers = stroke.get("points").split(",")
                points = " ".join(f"{numbers[i]} {numbers[i + 1]}" for i in range(0, len(numbers), 2))
                colour = xopp_colour(stroke.get("stroke"))
                out.write(f'<stroke tool="pen" color="{colour}" width="{float(stroke.get("stroke-width")):.6f}">')
                out.write(points + "</stroke>\n")
            out.write("</layer>\n</page>\n")
        out.write("</xournal>\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
