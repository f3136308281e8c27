#!/usr/bin/env python3
"""Writes the on-screen keyboard's layout file DEFKCAP.dat from its readable table DEFKCAP.txt.

Usage: scripts/make-keyboard-layout.py [table] [output]
       (default: 04_Quillan/ToolBar/resources/DEFKCAP.txt and DEFKCAP.dat beside it)

The file is a key-cap layout of 16-bit little-endian fields: the bounds (top, left, bottom, right),
a second rectangle of four fields (zero), the number of shape records, then one record per key shape:
the number of outline points minus 1, the points (v, h) walked from (0, 0), the number of keys minus
1, and per key its code and the step (dv, dh) from the previous key of the record (the first from
(0, 0)). A rectangular key has one point (height, width); the L-shaped Return has two: (row height,
top width), then (two row heights, top width - bottom width)."""

import os
import struct
import sys


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            head, _, keys = line.partition(":")
            words = head.split()
            if len(words) != 2 or words[0] != "row":
                sys.exit(f"{path}:{number}: expected 'row <height>: keys'")
            rows.append((int(words[1]), [key.split("/") for key in keys.split()]))
    return rows


def layout_keys(rows):
    """Every key as (code, outline points, top v, left h), in table order."""
    keys = []
    held = {}  # row index -> (h, width) kept by the L-shaped key of the row above
    top = 0
    for index, (height, entries) in enumerate(rows):
        h = 0
        for entry in entries:
            if entry[0] == "^":
                kept = held.pop(index, None)
                if kept is None or kept[0] != h or kept[1] != int(entry[1]):
                    sys.exit(f"row {index + 1}: '^' does not match the key above")
                h += int(entry[1])
                continue
            code = int(entry[0])
            width = int(entry[1])
            if len(entry) == 3:
                bottom = int(entry[2])
                below = rows[index + 1][0]
                points = [(height, width), (height + below, width - bottom)]
                held[index + 1] = (h + width - bottom, bottom)
            else:
                points = [(height, width)]
            keys.append((code, points, top, h))
            h += width
        top += height
    if held:
        sys.exit("an L-shaped key has no '^' below it")
    width = max(sum(int(entry[1]) for entry in entries) for _, entries in rows)
    return keys, top, width


def layout_bytes(keys, height, width):
    records = {}
    for code, points, top, left in keys:
        records.setdefault(tuple(points), []).append((code, top, left))
    data = struct.pack("<8h", 0, 0, height, width, 0, 0, 0, 0)
    data += struct.pack("<H", len(records))
    for points, members in records.items():
        data += struct.pack("<H", len(points) - 1)
        for v, h in points:
            data += struct.pack("<hh", v, h)
        data += struct.pack("<H", len(members) - 1)
        v = h = 0
        for code, top, left in members:
            data += struct.pack("<Hhh", code, top - v, left - h)
            v, h = top, left
    return data


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "04_Quillan", "ToolBar", "resources")
    table = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "DEFKCAP.txt")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(table), "DEFKCAP.dat")
    keys, height, width = layout_keys(read_table(table))
    with open(output, "wb") as out:
        out.write(layout_bytes(keys, height, width))


if __name__ == "__main__":
    main()
