#!/usr/bin/env python3
"""Paints "Graphic_NotSupported.png", the picture a link object shows on the page in place of
content this program cannot show: a grey sheet of paper crossed by a red "no" sign.

Run from this folder: python3 generate_placeholder_image.py (uses the handle-picture painter).
"""
from generate_handle_images import box, paint, ring, segment, write_png

SIZE = 64
PAPER = (0.97, 0.97, 0.97, 1.0)
EDGE = (0.55, 0.55, 0.55, 1.0)
LINES = (0.75, 0.75, 0.75, 1.0)
RED = (0.85, 0.15, 0.15, 1.0)

LAYERS = [
    (EDGE, box(19, 26)),
    (PAPER, box(17.5, 24.5)),
    (LINES, segment(-11, -14, 11, -14, 1.2)),
    (LINES, segment(-11, -6, 11, -6, 1.2)),
    (LINES, segment(-11, 2, 6, 2, 1.2)),
    (RED, ring(17, 22)),
    (RED, segment(-13.5, -13.5, 13.5, 13.5, 2.5)),
]

if __name__ == "__main__":
    write_png("Graphic_NotSupported.png", SIZE, SIZE, paint(SIZE, LAYERS))
