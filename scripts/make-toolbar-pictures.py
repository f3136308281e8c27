#!/usr/bin/env python3
"""Draws the main tool bar's pictures (simple icons of our own) as PNG files under the names the bar
looks up, and writes the Qt resource list that carries them into the program.

Usage: scripts/make-toolbar-pictures.py [output folder]   (default: 04_Quillan/ToolBar/resources)

Only the Python standard library is used: shapes are sampled 4 x 4 per pixel and composited
source-over into RGBA rows, which zlib packs into PNG files."""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4

WHITE = (255, 255, 255, 255)
LIGHT = (232, 236, 240, 255)
DIM = (150, 156, 162, 255)
DARK = (40, 44, 48, 255)
BAR = (52, 57, 62, 235)
BAR_EDGE = (110, 118, 126, 255)
PRESS = (86, 140, 214, 255)
GRIP = (140, 148, 156, 255)

# The inks of the pens' and the highlighters' palettes, as the program draws them: each picture shows the
# colour its button gives.
PEN_COLORS = {
    "Black": (60, 60, 60, 255),
    "Red": (255, 100, 60, 255),
    "Blue": (0, 120, 255, 255),
    "Green": (18, 180, 137, 255),
    "Yellow": (255, 255, 0, 255),
    "White": (245, 245, 245, 255),
}
HIGHLIGHTER_COLORS = {
    "Yellow": (255, 255, 0, 255),
    "Green": (18, 180, 137, 255),
    "Aqua": (152, 187, 227, 255),
    "Pink": (255, 153, 200, 255),
    "Red": (255, 100, 60, 255),
    "Blue": (0, 120, 255, 255),
}
SWATCHES = dict(PEN_COLORS)
SWATCHES.update({"Aqua": HIGHLIGHTER_COLORS["Aqua"], "Pink": HIGHLIGHTER_COLORS["Pink"]})


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def blend(self, x, y, color, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        alpha = color[3] / 255.0 * coverage
        pixel = self.pixels[y * self.width + x]
        keep = 1.0 - alpha
        # Premultiplied source-over.
        for channel in range(3):
            pixel[channel] = color[channel] / 255.0 * alpha + pixel[channel] * keep
        pixel[3] = alpha + pixel[3] * keep

    def fill(self, inside, box, color, full=None):
        x0, y0, x1, y1 = box
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.width, int(math.ceil(x1)))
        y1 = min(self.height, int(math.ceil(y1)))
        step = 1.0 / SAMPLES
        for y in range(y0, y1):
            for x in range(x0, x1):
                if full and full(x, y):
                    self.blend(x, y, color, 1.0)
                    continue
                hits = 0
                for sy in range(SAMPLES):
                    py = y + (sy + 0.5) * step
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) * step, py):
                            hits += 1
                if hits:
                    self.blend(x, y, color, hits / float(SAMPLES * SAMPLES))

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                rows.extend(int(round(min(1.0, max(0.0, v)) * 255)) for v in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                chunk(b"IEND", b""))


# --- Shapes in design units (a 40-unit square, top-left origin, y down), scaled by s -------------------------

class Painter:
    def __init__(self, canvas, scale, dx=0.0, dy=0.0):
        self.c = canvas
        self.s = scale
        self.dx = dx
        self.dy = dy

    def _p(self, x, y):
        return x * self.s + self.dx, y * self.s + self.dy

    def rect(self, x, y, w, h, color):
        ax, ay = self._p(x, y)
        bx, by = self._p(x + w, y + h)
        self.c.fill(lambda px, py: ax <= px < bx and ay <= py < by, (ax, ay, bx, by), color)

    def rrect(self, x, y, w, h, r, color):
        ax, ay = self._p(x, y)
        bx, by = self._p(x + w, y + h)
        rr = r * self.s

        def inside(px, py):
            if not (ax <= px < bx and ay <= py < by):
                return False
            cx = min(max(px, ax + rr), bx - rr)
            cy = min(max(py, ay + rr), by - rr)
            return (px - cx) ** 2 + (py - cy) ** 2 <= rr * rr

        def full(x, y):
            if not (ax <= x and x + 1 <= bx and ay <= y and y + 1 <= by):
                return False
            return (ax + rr <= x and x + 1 <= bx - rr) or (ay + rr <= y and y + 1 <= by - rr)

        self.c.fill(inside, (ax, ay, bx, by), color, full)

    def frame(self, x, y, w, h, width, color):
        self.rect(x, y, w, width, color)
        self.rect(x, y + h - width, w, width, color)
        self.rect(x, y, width, h, color)
        self.rect(x + w - width, y, width, h, color)

    def circle(self, cx, cy, r, color):
        px0, py0 = self._p(cx, cy)
        rr = r * self.s
        self.c.fill(lambda px, py: (px - px0) ** 2 + (py - py0) ** 2 <= rr * rr,
                    (px0 - rr, py0 - rr, px0 + rr, py0 + rr), color)

    def ring(self, cx, cy, r, width, color):
        px0, py0 = self._p(cx, cy)
        outer = r * self.s
        inner = (r - width) * self.s
        self.c.fill(lambda px, py: inner * inner <= (px - px0) ** 2 + (py - py0) ** 2 <= outer * outer,
                    (px0 - outer, py0 - outer, px0 + outer, py0 + outer), color)

    def line(self, x1, y1, x2, y2, width, color):
        ax, ay = self._p(x1, y1)
        bx, by = self._p(x2, y2)
        half = width * self.s / 2
        lx, ly = bx - ax, by - ay
        length = lx * lx + ly * ly or 1e-9

        def inside(px, py):
            t = max(0.0, min(1.0, ((px - ax) * lx + (py - ay) * ly) / length))
            qx, qy = ax + t * lx - px, ay + t * ly - py
            return qx * qx + qy * qy <= half * half

        self.c.fill(inside, (min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half, max(ay, by) + half), color)

    def poly(self, points, color):
        pts = [self._p(x, y) for x, y in points]

        def inside(px, py):
            result = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result

        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.c.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def outline(self, points, width, color):
        for i in range(len(points)):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % len(points)]
            self.line(x1, y1, x2, y2, width, color)


# --- Glyphs (40 x 40 design square) ------------------------------------------------------------------------

def glyph_save(p, c):
    p.outline([(10, 9), (27, 9), (31, 13), (31, 31), (10, 31)], 2, c)
    p.rect(14, 9, 10, 7, c)
    p.rect(14, 22, 13, 7, c)


def glyph_capture(p, c):
    p.rrect(8, 13, 24, 17, 3, c)
    p.rect(15, 10, 10, 4, c)
    p.circle(20, 21.5, 6, DARK)
    p.circle(20, 21.5, 4, c)


def glyph_page_up(p, c):
    p.poly([(20, 11), (31, 26), (9, 26)], c)


def glyph_page_down(p, c):
    p.poly([(9, 14), (31, 14), (20, 29)], c)


def glyph_text(p, c):
    p.rect(10, 10, 20, 4, c)
    p.rect(18, 10, 4, 20, c)


def glyph_select(p, c):
    p.poly([(13, 8), (13, 30), (18, 25), (22, 33), (26, 31), (22, 23), (29, 23)], c)


def glyph_undo(p, c):
    p.poly([(8, 18), (17, 10), (17, 26)], c)
    p.line(16, 18, 28, 18, 4, c)
    p.line(28, 18, 31, 28, 4, c)


def glyph_redo(p, c):
    p.poly([(32, 18), (23, 10), (23, 26)], c)
    p.line(24, 18, 12, 18, 4, c)
    p.line(12, 18, 9, 28, 4, c)


def glyph_clear_all(p, c):
    p.rect(9, 11, 22, 3, c)
    p.rect(16, 8, 8, 3, c)
    p.outline([(12, 15), (28, 15), (26, 32), (14, 32)], 2, c)
    p.line(18, 18, 18, 29, 1.5, c)
    p.line(22, 18, 22, 29, 1.5, c)


def glyph_edit_tools(p, c):
    for y in (12, 19, 26):
        p.rect(10, y, 20, 3, c)


def glyph_eraser(p, c):
    p.poly([(22, 9), (32, 19), (20, 31), (10, 21)], c)
    p.poly([(15, 26), (20, 31), (10, 31), (10, 21)], DIM)
    p.line(8, 32, 32, 32, 1.5, c)


def glyph_toolbox(p, c, plus=False):
    p.rrect(8, 15, 24, 16, 2, c)
    p.outline([(15, 15), (15, 10), (25, 10), (25, 15)], 2, c)
    p.rect(8, 21, 24, 2, DARK)
    if plus:
        p.rect(18, 24, 4, 6, DARK)
        p.rect(17, 25, 6, 4, DARK)


def glyph_pen(p, c, ink):
    p.poly([(27, 7), (33, 13), (16, 30), (10, 24)], c)
    p.poly([(10, 24), (16, 30), (8, 32)], ink)


def glyph_highlighter(p, c, ink):
    p.rect(6, 27, 28, 6, (ink[0], ink[1], ink[2], 140))
    p.poly([(25, 6), (32, 13), (19, 26), (12, 19)], c)
    p.poly([(12, 19), (19, 26), (14, 29), (9, 24)], ink)


def glyph_diagram(p, c, shape):
    filled = shape.endswith("_fill")
    base = shape.replace("_fill", "")
    if base == "Line":
        p.line(9, 31, 31, 9, 3, c)
    elif base == "Triangle":
        points = [(20, 8), (32, 31), (8, 31)]
        p.poly(points, c) if filled else p.outline(points, 2.5, c)
    elif base == "Rectangle":
        if filled:
            p.rect(8, 11, 24, 18, c)
        else:
            p.frame(8, 11, 24, 18, 2.5, c)
    else:
        if filled:
            p.circle(20, 20, 12, c)
        else:
            p.ring(20, 20, 12, 2.5, c)


def glyph_annotation(p, c):
    p.frame(6, 9, 28, 20, 2, c)
    p.line(12, 24, 19, 16, 2.5, PRESS)
    p.line(19, 16, 23, 21, 2.5, PRESS)
    p.line(23, 21, 30, 13, 2.5, PRESS)


def glyph_whiteboard(p, c):
    p.rect(6, 8, 28, 19, c)
    p.rect(8, 10, 24, 15, DARK)
    p.line(20, 27, 13, 34, 2, c)
    p.line(20, 27, 27, 34, 2, c)


def glyph_mouse(p, c):
    p.poly([(14, 6), (14, 30), (19, 25), (23, 33), (27, 31), (23, 23), (30, 23)], c)


def glyph_exit(p, c):
    p.line(15, 5, 25, 15, 2.5, c)
    p.line(25, 5, 15, 15, 2.5, c)


PLAIN = {
    "Save": glyph_save,
    "Capture": glyph_capture,
    "PageUp": glyph_page_up,
    "PageDown": glyph_page_down,
    "Text": glyph_text,
    "Select": glyph_select,
    "Undo": glyph_undo,
    "Redo": glyph_redo,
    "ClearAll": glyph_clear_all,
    "EditTools": glyph_edit_tools,
    "Eraser": glyph_eraser,
    "Toolbox1": lambda p, c: glyph_toolbox(p, c),
    "Toolbox2": lambda p, c: glyph_toolbox(p, c, True),
}
MODES = {"Annotation": glyph_annotation, "Whiteboard": glyph_whiteboard, "Mouse": glyph_mouse}
SHAPES = ["Line", "Triangle", "Rectangle", "Circle", "Triangle_fill", "Rectangle_fill", "Circle_fill"]

# Bar window sizes (horizontal, vertical) for standard (L) and small (S).
BAR_SIZES = {
    ("Annotation", "L"): ((992, 50), (107, 610)), ("Annotation", "S"): ((793, 40), (85, 486)),
    ("Whiteboard_L", "L"): ((894, 50), (107, 552)), ("Whiteboard_L", "S"): ((715, 40), (85, 440)),
    ("Whiteboard_M", "L"): ((796, 50), (107, 503)), ("Whiteboard_M", "S"): ((637, 40), (85, 401)),
    ("Whiteboard_S", "L"): ((636, 50), (107, 423)), ("Whiteboard_S", "S"): ((509, 40), (85, 337)),
    ("Mouse", "L"): ((289, 50), (107, 187)), ("Mouse", "S"): ((232, 40), (85, 149)),
}


def button(size, draw, pressed):
    canvas = Canvas(size, size)
    p = Painter(canvas, size / 40.0)
    if pressed:
        p.rrect(1, 1, 38, 38, 6, PRESS)
    draw(p, WHITE if pressed else LIGHT)
    return canvas


def background(width, height, radius):
    canvas = Canvas(width, height)
    p = Painter(canvas, 1.0)
    p.rrect(0, 0, width, height, radius, BAR_EDGE)
    p.rrect(1, 1, width - 2, height - 2, radius - 1, BAR)
    return canvas


# --- The bar's panels: tool box, sub-tool bar, pen settings, eraser settings ---------------------------------

PANEL = (246, 247, 249, 255)
PANEL_EDGE = (176, 182, 188, 255)
PEN_SETTINGS_BG = (220, 220, 220, 255)
SELECTED = (86, 140, 214, 90)


def glyph_new_file(p, c):
    p.outline([(11, 7), (24, 7), (30, 13), (30, 33), (11, 33)], 2, c)
    p.rect(18, 19, 6, 2, c)
    p.rect(20, 16, 2, 8, c)


def glyph_file_open(p, c):
    p.poly([(7, 12), (16, 12), (19, 15), (33, 15), (33, 31), (7, 31)], c)
    p.rect(9, 19, 22, 2, PANEL)


def glyph_export(p, c):
    p.outline([(9, 8), (22, 8), (22, 32), (9, 32)], 2, c)
    p.line(16, 20, 31, 20, 2.5, c)
    p.poly([(33, 20), (27, 15), (27, 25)], c)


def glyph_print(p, c):
    p.rrect(7, 16, 26, 11, 2, c)
    p.frame(12, 8, 16, 8, 2, c)
    p.rect(12, 24, 16, 9, PANEL)
    p.frame(12, 24, 16, 9, 2, c)


def glyph_setting(p, c):
    for angle in range(0, 360, 45):
        a = math.radians(angle)
        p.line(20 + 9 * math.cos(a), 20 + 9 * math.sin(a), 20 + 14 * math.cos(a), 20 + 14 * math.sin(a), 4, c)
    p.ring(20, 20, 10, 4, c)


def glyph_recent_files(p, c):
    p.ring(20, 20, 13, 2.5, c)
    p.line(20, 20, 20, 11, 2.5, c)
    p.line(20, 20, 27, 24, 2.5, c)


def glyph_camera(p, c):
    p.rect(8, 31, 24, 3, c)
    p.line(12, 31, 17, 15, 2.5, c)
    p.line(17, 15, 27, 10, 2.5, c)
    p.rrect(23, 8, 10, 8, 2, c)


def glyph_magnifier(p, c):
    p.ring(17, 17, 10, 2.5, c)
    p.line(24, 24, 32, 32, 4, c)


def glyph_shade(p, c):
    p.frame(7, 8, 26, 24, 2, c)
    p.rect(7, 8, 26, 13, c)


def glyph_spotlight(p, c):
    p.rect(7, 8, 26, 24, c)
    p.circle(20, 20, 7, PANEL)


def glyph_keyboard(p, c):
    p.frame(5, 11, 30, 18, 2, c)
    for row, y in enumerate((15, 20)):
        for column in range(5):
            p.rect(9 + column * 5, y, 3, 3, c)
    p.rect(12, 24, 16, 2.5, c)


def glyph_paste(p, c):
    p.outline([(10, 10), (30, 10), (30, 33), (10, 33)], 2, c)
    p.rect(15, 7, 10, 6, c)
    for y in (19, 24, 29):
        p.rect(14, y, 12, 2, c)


def glyph_help(p, c):
    p.ring(20, 20, 14, 2.5, c)
    p.line(15, 15, 18, 11, 3, c)
    p.line(18, 11, 23, 11, 3, c)
    p.line(23, 11, 25, 15, 3, c)
    p.line(25, 15, 20, 21, 3, c)
    p.line(20, 21, 20, 24, 3, c)
    p.circle(20, 29, 2, c)


TOOLBOX = [("NewFile", glyph_new_file), ("FileOpen", glyph_file_open), ("Export", glyph_export),
           ("Print", glyph_print), ("Setting", glyph_setting), ("RecentFiles", glyph_recent_files),
           ("Save", glyph_save), ("Camera", glyph_camera), ("Magnifier", glyph_magnifier), ("Shade", glyph_shade),
           ("Spotlight", glyph_spotlight), ("Keyboard", glyph_keyboard), ("Paste", glyph_paste),
           ("Capture", glyph_capture), ("Help", glyph_help)]


def tile(size, draw, state, face=None):
    """A panel picture: dark glyph; pressed or selected on a blue tile; disabled dim."""
    canvas = Canvas(size, size)
    p = Painter(canvas, size / 40.0)
    if face:
        p.rect(0, 0, 40, 40, face)
    if state == "Press":
        p.rrect(1, 1, 38, 38, 6, PRESS)
    elif state == "Selected":
        p.rrect(1, 1, 38, 38, 6, SELECTED)
    draw(p, WHITE if state == "Press" else DIM if state == "Disable" else DARK)
    return canvas


def panel_background(width, height, radius, lines=()):
    canvas = background(width, height, radius)
    p = Painter(canvas, 1.0)
    p.rrect(1, 1, width - 2, height - 2, radius - 1, PANEL)
    for x, y, w, h in lines:
        p.rect(x, y, w, h, PANEL_EDGE)
    return canvas


def panel_pictures(save):
    for letter, size, small in (("L", 40, False), ("S", 32, True)):
        for name, draw in TOOLBOX:
            for state in ("Normal", "Press"):
                save("ToolBox_%s_%s_%s.png" % (name, state, letter), tile(size, draw, state))
        for name in ("Magnifier", "Capture", "Help", "Paste"):
            save("ToolBox_%s_Disable_%s.png" % (name, letter), tile(size, dict(TOOLBOX)[name], "Disable"))
        width, height, extra, title_y = (423, 253, 71, 228) if small else (443, 303, 84, 271)
        middle = 211 if small else 221
        for tall in ("S", "L"):
            h = height + (extra if tall == "L" else 0)
            top = h - (title_y + (extra if tall == "L" else 0)) + 2
            save("ToolBox_Background_%s_%s.png" % (tall, letter),
                 panel_background(width, h, 8 if letter == "L" else 6,
                                  [(middle, top + 8, 1, h - top - 24), (14, top, width - 28, 1)]))
        for direction, (w, h) in (("H", (236, 50) if not small else (188, 40)),
                                  ("V", (107, 156) if not small else (85, 124))):
            save("ToolBar_BG_SubToolBar_%s_%s.png" % (direction, letter), background(w, h, 8 if letter == "L" else 6))
        for kind, draw in (("Pen", lambda p, c: glyph_pen(p, c, PEN_COLORS["Black"])),
                           ("Highlighter", lambda p, c: glyph_highlighter(p, c, HIGHLIGHTER_COLORS["Yellow"])),
                           ("Diagram", lambda p, c: glyph_diagram(p, c, "Rectangle"))):
            for state in ("Normal", "Press"):
                save("PenSettings_%s_%s_%s.png" % (kind, state, letter), tile(size, draw, state, PEN_SETTINGS_BG))
        for number, width_points in enumerate((1, 2, 10, 15, 20, 30), 1):
            thickness = max(1.0, width_points * 0.55)
            for kind, ink in (("Pen", DARK), ("Highlighter", HIGHLIGHTER_COLORS["Yellow"][:3] + (200,))):
                draw = lambda p, c, ink=ink, t=thickness: p.line(9, 20, 31, 20, t, ink)
                for state in ("Normal", "Selected"):
                    save("PenSettings_%s_%d_%s_%s.png" % (kind, number, state, letter), tile(size, draw, state))
        for shape in SHAPES:
            draw = lambda p, c, shape=shape: glyph_diagram(p, c, shape)
            for state in ("Normal", "Selected"):
                save("PenSettings_Diagram_%s_%s_%s.png" % (shape, state, letter), tile(size, draw, state))
        save("PenSettings_Background_%s.png" % letter,
             panel_background(287 if small else 360, 110 if small else 138, 6 if small else 8))
        eraser_size = 38 if small else 48
        for name, radius in (("Large", 15), ("Midium", 10), ("Small", 6)):
            draw = lambda p, c, r=radius: (p.circle(20, 20, r, DIM), p.ring(20, 20, r, 1.5, c))
            for state in ("Normal", "Selected"):
                save("Eraser_%s_%s_%s.png" % (name, state, letter), tile(eraser_size, draw, state))
        save("Eraser_Background_%s.png" % letter,
             panel_background(54 if small else 66, 142 if small else 180, 6 if small else 8))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "04_Quillan", "ToolBar",
                                                               "resources")
    os.makedirs(out, exist_ok=True)
    made = {}

    def save(name, canvas):
        made[name] = canvas.png()

    for letter, size, exit_size in (("L", 40, (40, 26)), ("S", 32, (32, 20))):
        for stem, draw in PLAIN.items():
            save("ToolBar_%s_Normal_%s.png" % (stem, letter), button(size, draw, False))
            save("ToolBar_%s_Press_%s.png" % (stem, letter), button(size, draw, True))
        for stem in ("Undo", "Redo", "Capture"):
            canvas = Canvas(size, size)
            PLAIN[stem](Painter(canvas, size / 40.0), DIM)
            save("ToolBar_%s_Disable_%s.png" % (stem, letter), canvas)
        for state in ("Normal", "Press"):
            canvas = Canvas(*exit_size)
            p = Painter(canvas, exit_size[0] / 40.0)
            if state == "Press":
                p.rrect(1, 1, 38, exit_size[1] / p.s - 2, 5, PRESS)
            glyph_exit(Painter(canvas, exit_size[0] / 40.0, 0, (exit_size[1] - 20 * exit_size[0] / 40.0) / 2), WHITE)
            save("ToolBar_Exit_%s_%s.png" % (state, letter), canvas)
        for name, ink in PEN_COLORS.items():
            save("ToolBar_Pen_%s_Normal_%s.png" % (name, letter), button(size, lambda p, c: glyph_pen(p, c, ink), False))
            save("ToolBar_Pen_%s_Press_%s.png" % (name, letter), button(size, lambda p, c: glyph_pen(p, c, ink), True))
        for name, ink in HIGHLIGHTER_COLORS.items():
            draw = lambda p, c, ink=ink: glyph_highlighter(p, c, ink)
            save("ToolBar_Highlighter_%s_Normal_%s.png" % (name, letter), button(size, draw, False))
            save("ToolBar_Highlighter_%s_Press_%s.png" % (name, letter), button(size, draw, True))
        for shape in SHAPES:
            draw = lambda p, c, shape=shape: glyph_diagram(p, c, shape)
            save("ToolBar_Diagram_%s_Normal_%s.png" % (shape, letter), button(size, draw, False))
            save("ToolBar_Diagram_%s_Press_%s.png" % (shape, letter), button(size, draw, True))
        for name, ink in SWATCHES.items():
            for state in ("Normal", "Selected"):
                canvas = Canvas(size, size)
                p = Painter(canvas, size / 40.0)
                if state == "Selected":
                    p.ring(20, 20, 18, 3, PRESS)
                p.circle(20, 20, 12.5, DIM)
                p.circle(20, 20, 11.5, ink)
                save("ToolBar_Color_%s_%s_%s.png" % (name, state, letter), canvas)
        for direction in ("H", "V"):
            mode_size = {("H", "L"): (80, 50), ("H", "S"): (64, 40), ("V", "L"): (107, 50),
                         ("V", "S"): (85, 40)}[(direction, letter)]
            for mode, draw in MODES.items():
                for state in ("Normal", "Press"):
                    canvas = Canvas(*mode_size)
                    scale = mode_size[1] / 50.0
                    p = Painter(canvas, 1.0)
                    if state == "Press":
                        p.rrect(2, 2, mode_size[0] - 4, mode_size[1] - 4, 6 * scale, PRESS)
                    draw(Painter(canvas, scale, 6 * scale, 5 * scale), WHITE)
                    # The mark of the menu that the button opens.
                    tip_x = mode_size[0] - 14 * scale
                    mid_y = mode_size[1] / 2
                    p.poly([(tip_x - 6 * scale, mid_y - 3 * scale), (tip_x + 6 * scale, mid_y - 3 * scale),
                            (tip_x, mid_y + 4 * scale)], LIGHT)
                    save("ToolBar_Mode_%s_%s_%s_%s.png" % (mode, direction, state, letter), canvas)
            drag = {("H", "L"): (7, 40), ("H", "S"): (6, 32), ("V", "L"): (89, 7), ("V", "S"): (71, 6)}[(direction, letter)]
            canvas = Canvas(*drag)
            p = Painter(canvas, 1.0)
            for i in range(4):
                if direction == "H":
                    p.circle(drag[0] / 2.0, drag[1] / 2.0 + (i - 1.5) * drag[1] / 5.0, 1.2, GRIP)
                else:
                    p.circle(drag[0] / 2.0 + (i - 1.5) * drag[0] / 5.0, drag[1] / 2.0, 1.2, GRIP)
            save("ToolBar_DragArea_%s_%s.png" % (direction, letter), canvas)
        for (kind, size_letter), (horizontal, vertical) in BAR_SIZES.items():
            if size_letter != letter:
                continue
            for direction, (width, height) in (("H", horizontal), ("V", vertical)):
                name = "ToolBar_BG_%s_%s.png" % (kind.split("_")[0], direction + "_" + letter) if "_" not in kind else \
                    "ToolBar_BG_Whiteboard_%s_%s_%s.png" % (direction, kind.split("_")[1], letter)
                save(name, background(width, height, 8 if letter == "L" else 6))
    for name, draw in (("Annotation", glyph_annotation), ("Whiteboard", glyph_whiteboard), ("Mouse", glyph_mouse),
                       ("Capture", glyph_capture), ("ClearAll", glyph_clear_all)):
        canvas = Canvas(48, 48)
        draw(Painter(canvas, 48 / 40.0), WHITE)
        save("Notification_%s.png" % name, canvas)

    panel_pictures(save)
    write_resources(out, made, "ZAMToolBarResources.qrc", "/toolbar")


def write_resources(out, made, qrc, prefix):
    """Writes the pictures (name -> PNG bytes) into `out` and the Qt resource list `qrc` that carries them
    under `prefix`."""
    for name, data in made.items():
        with open(os.path.join(out, name), "wb") as handle:
            handle.write(data)
    with open(os.path.join(out, qrc), "w") as handle:
        handle.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"%s\">\n" % prefix)
        for name in sorted(made):
            handle.write("    <file>%s</file>\n" % name)
        handle.write("  </qresource>\n</RCC>\n")
    print("%d pictures in %s" % (len(made), out))


if __name__ == "__main__":
    main()
