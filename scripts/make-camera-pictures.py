#!/usr/bin/env python3
"""Draws the pictures of the document-camera buttons (simple icons of our own, the camera window's bar and
the full-screen control bar) as PNG files named "Camera_<button>_<state>.png" (states Normal, Press and
Disable), and writes the Qt resource list that carries them into the program.

Usage: scripts/make-camera-pictures.py [output folder]   (default: 04_Quillan/Camera/resources)

The drawing kit is the tool bar's (scripts/make-toolbar-pictures.py): shapes in a 40-unit design square,
sampled 4 x 4 per pixel, written with the Python standard library only."""

import importlib.util
import math
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "toolbar_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-toolbar-pictures.py"))
kit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(kit)

# The side of a camera button in pixels (ZAMCameraWindow::kButtonSide).
SIDE = 34

FACE = (244, 244, 244, 255)
FACE_EDGE = (64, 64, 64, 255)
FACE_DISABLED = (224, 224, 224, 255)
EDGE_DISABLED = (176, 176, 176, 255)
INK = (52, 56, 60, 255)
INK_DISABLED = (168, 168, 168, 255)
RECORD = (214, 40, 40, 255)


def arc(p, cx, cy, r, start, end, width, color, steps=24):
    """A circular arc from angle `start` to `end` (degrees, clockwise on screen from the x axis)."""
    points = [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
               cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        p.line(x1, y1, x2, y2, width, color)
    return points


def arrow_head(p, tip, back, half, color):
    """A filled arrow head with its tip at `tip`, pointing away from `back`, `half` wide on each side."""
    dx, dy = tip[0] - back[0], tip[1] - back[1]
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length * half, dx / length * half
    p.poly([tip, (back[0] + nx, back[1] + ny), (back[0] - nx, back[1] - ny)], color)


def glyph_roll(p, c):
    points = arc(p, 20, 20, 11, -60, 220, 3, c)
    end = points[-1]
    before = points[-3]
    tip = (end[0] + (end[0] - before[0]) * 1.6, end[1] + (end[1] - before[1]) * 1.6)
    arrow_head(p, tip, before, 5, c)


def glyph_magnifier(p, c, mark=None):
    p.ring(17, 17, 10, 2.5, c)
    p.line(24.5, 24.5, 32, 32, 4, c)
    if mark == "plus":
        p.rect(12, 16, 10, 2.5, c)
        p.rect(15.75, 12, 2.5, 10, c)
    elif mark == "minus":
        p.rect(12, 16, 10, 2.5, c)


def glyph_auto_focus(p, c):
    for x, y, sx, sy in ((8, 8, 1, 1), (32, 8, -1, 1), (8, 32, 1, -1), (32, 32, -1, -1)):
        p.line(x, y, x + 7 * sx, y, 2.5, c)
        p.line(x, y, x, y + 7 * sy, 2.5, c)
    p.ring(20, 20, 5, 2, c)
    p.circle(20, 20, 1.6, c)


def glyph_freeze(p, c):
    for angle in (90, 30, 150):
        a = math.radians(angle)
        x, y = 12 * math.cos(a), 12 * math.sin(a)
        p.line(20 - x, 20 - y, 20 + x, 20 + y, 2.5, c)
        for sign in (1, -1):
            ex, ey = 20 + sign * x * 0.62, 20 + sign * y * 0.62
            for turn in (50, -50):
                b = a + math.radians(turn) + (math.pi if sign < 0 else 0)
                p.line(ex, ey, ex + 4.5 * math.cos(b), ey + 4.5 * math.sin(b), 2, c)


def glyph_record(p, c, disabled):
    p.circle(20, 20, 9, c if disabled else RECORD)


def glyph_time_lapse(p, c, disabled):
    p.ring(20, 21, 11, 2.5, c)
    p.line(20, 21, 20, 14, 2.5, c)
    p.line(20, 21, 25, 24, 2.5, c)
    p.rect(17, 6, 6, 3, c)
    p.circle(30, 11, 3.5, c if disabled else RECORD)


def glyph_stop(p, c):
    p.rrect(12, 12, 16, 16, 2, c)


def glyph_picture_quality(p, c):
    for y, knob in ((12, 25), (20, 14), (28, 22)):
        p.line(9, y, 31, y, 2, c)
        p.circle(knob, y, 3.5, c)


def corners(p, c, inward):
    """Four corner brackets; `inward` turns them into arrows pointing at the middle."""
    for x, y, sx, sy in ((8, 8, 1, 1), (32, 8, -1, 1), (8, 32, 1, -1), (32, 32, -1, -1)):
        if inward:
            cx, cy = x + 8 * sx, y + 8 * sy
            p.line(x, y, cx, cy, 2.5, c)
            p.line(cx, cy, cx - 6 * sx, cy, 2.5, c)
            p.line(cx, cy, cx, cy - 6 * sy, 2.5, c)
        else:
            p.line(x, y, x + 8 * sx, y, 2.5, c)
            p.line(x, y, x, y + 8 * sy, 2.5, c)
            p.line(x, y, x + 6 * sx, y + 6 * sy, 2.5, c)


def glyph_save(p, c):
    p.line(20, 7, 20, 23, 3, c)
    arrow_head(p, (20, 27), (20, 19), 7, c)
    p.line(9, 27, 9, 32, 2.5, c)
    p.line(9, 32, 31, 32, 2.5, c)
    p.line(31, 32, 31, 27, 2.5, c)


def glyph_capture(p, c):
    p.frame(7, 9, 26, 19, 2.5, c)
    p.poly([(10, 25), (17, 16), (22, 22), (25, 19), (30, 25)], c)
    p.circle(27, 14, 2, c)
    p.rect(14, 31, 12, 2.5, c)
    p.line(20, 28, 20, 31, 2.5, c)


def glyph_zoom_default(p, c):
    p.frame(7, 10, 26, 20, 2.5, c)
    p.rect(13, 15, 2.5, 10, c)
    p.circle(20, 17, 1.4, c)
    p.circle(20, 23, 1.4, c)
    p.rect(24.5, 15, 2.5, 10, c)


def glyph_pan_tilt(p, c):
    p.line(20, 10, 20, 30, 2.5, c)
    p.line(10, 20, 30, 20, 2.5, c)
    for tip, back in (((20, 5), (20, 11)), ((20, 35), (20, 29)), ((5, 20), (11, 20)), ((35, 20), (29, 20))):
        arrow_head(p, tip, back, 5, c)


def glyph_draw(p, c):
    p.poly([(26, 7), (33, 14), (15, 32), (8, 25)], c)
    p.poly([(8, 25), (15, 32), (6, 34)], c)
    p.line(28.5, 9.5, 10.5, 27.5, 1, FACE)


# The buttons by picture name, in the order of the camera window's bar, then the control bar's own.
BUTTONS = [
    ("Roll", glyph_roll),
    ("Magnifier", glyph_magnifier),
    ("AutoFocus", glyph_auto_focus),
    ("Freeze", glyph_freeze),
    ("Rec", None),
    ("Timelapse", None),
    ("Stop", glyph_stop),
    ("UVC", glyph_picture_quality),
    ("FullScreen", lambda p, c: corners(p, c, False)),
    ("Save", glyph_save),
    ("Capture", glyph_capture),
    ("ZoomIn", lambda p, c: glyph_magnifier(p, c, "plus")),
    ("ZoomOut", lambda p, c: glyph_magnifier(p, c, "minus")),
    ("Zoom", glyph_zoom_default),
    ("PanTilt", glyph_pan_tilt),
    ("Draw", glyph_draw),
    ("CloseFullScreen", lambda p, c: corners(p, c, True)),
]


def picture(name, draw, state):
    canvas = kit.Canvas(SIDE, SIDE)
    p = kit.Painter(canvas, SIDE / 40.0)
    if state == "Press":
        face, edge, ink = kit.PRESS, kit.PRESS, kit.WHITE
    elif state == "Disable":
        face, edge, ink = FACE_DISABLED, EDGE_DISABLED, INK_DISABLED
    else:
        face, edge, ink = FACE, FACE_EDGE, INK
    p.rrect(1.5, 1.5, 37, 37, 7, edge)
    p.rrect(2.7, 2.7, 34.6, 34.6, 6, face)
    if name == "Rec":
        glyph_record(p, ink, state == "Disable")
    elif name == "Timelapse":
        glyph_time_lapse(p, ink, state == "Disable")
    else:
        draw(p, ink)
    return canvas


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "04_Quillan", "Camera",
                                                               "resources")
    os.makedirs(out, exist_ok=True)
    made = {}
    for name, draw in BUTTONS:
        for state in ("Normal", "Press", "Disable"):
            made["Camera_%s_%s.png" % (name, state)] = picture(name, draw, state).png()
    kit.write_resources(out, made, "ZAMCameraResources.qrc", "/camera")


if __name__ == "__main__":
    main()
