#!/usr/bin/env python3
"""Paints the selection-handle pictures of drawing objects as small RGBA PNG files.

Run from this folder: python3 generate_handle_images.py. Only the standard library is used;
every shape is a signed-distance function sampled 4 x 4 times per pixel for smooth edges.
"""
import math
import struct
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def paint(size, layers):
    """layers: list of (colour (r, g, b, a), inside(x, y) -> bool), painted back to front."""
    pixels = [0] * (size * size * 4)
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES - size / 2.0
                    y = py + (sy + 0.5) / SAMPLES - size / 2.0
                    cr = cg = cb = ca = 0.0
                    for (lr, lg, lb, la), inside in layers:
                        if inside(x, y):
                            # source-over of an opaque-or-translucent layer
                            cr = lr * la + cr * (1 - la)
                            cg = lg * la + cg * (1 - la)
                            cb = lb * la + cb * (1 - la)
                            ca = la + ca * (1 - la)
                    r += cr
                    g += cg
                    b += cb
                    a += ca
            n = SAMPLES * SAMPLES
            index = (py * size + px) * 4
            alpha = a / n
            if alpha > 0:
                pixels[index:index + 4] = [round(255 * r / n / alpha), round(255 * g / n / alpha),
                                           round(255 * b / n / alpha), round(255 * alpha)]
    return pixels


def circle(radius):
    return lambda x, y: x * x + y * y <= radius * radius


def ring(inner, outer):
    return lambda x, y: inner * inner <= x * x + y * y <= outer * outer


def box(half_w, half_h, cx=0.0, cy=0.0):
    return lambda x, y: abs(x - cx) <= half_w and abs(y - cy) <= half_h


def segment(ax, ay, bx, by, half_width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        qx, qy = ax + t * dx - x, ay + t * dy - y
        return qx * qx + qy * qy <= half_width * half_width
    return inside


def arc(radius, half_width, start, end):
    def inside(x, y):
        angle = math.degrees(math.atan2(y, x)) % 360
        if not (start <= angle <= end):
            return False
        return abs(math.hypot(x, y) - radius) <= half_width
    return inside


WHITE = (1.0, 1.0, 1.0, 1.0)
GREY = (0.35, 0.35, 0.35, 1.0)
BLUE = (0.16, 0.45, 0.85, 1.0)
GREEN = (0.15, 0.65, 0.30, 1.0)
SHADOW = (0.0, 0.0, 0.0, 0.25)

IMAGES = {
    "Graphic_Resize.png": (16, [(SHADOW, circle(7.5)), (GREY, circle(6.5)), (WHITE, circle(5.0))]),
    "Graphic_Rotate.png": (26, [(SHADOW, circle(12.5)), (GREEN, circle(11.5)),
                                (WHITE, arc(6.0, 1.3, 40, 330)),
                                (WHITE, lambda x, y: y <= 0.5 and x >= 2.5 and x - 2.5 <= -y * 1.1 + 0.5
                                 and y >= -7.5 and x <= 9.0 and y <= 9.0 - x)]),
    "Graphic_Move.png": (34, [(SHADOW, circle(16.5)), (BLUE, circle(15.5)),
                              (WHITE, segment(-9, 0, 9, 0, 1.4)), (WHITE, segment(0, -9, 0, 9, 1.4)),
                              (WHITE, lambda x, y: abs(y) <= 11 - abs(x) and abs(x) <= 11 and abs(y) >= 7),
                              (WHITE, lambda x, y: abs(x) <= 11 - abs(y) and abs(y) <= 11 and abs(x) >= 7)]),
    "Graphic_Menu.png": (26, [(SHADOW, circle(12.5)), (GREY, circle(11.5)),
                              (WHITE, lambda x, y: any((x - cx) ** 2 + y * y <= 4.4 for cx in (-6, 0, 6)))]),
    "Graphic_Checkbox_On.png": (24, [(SHADOW, box(10.5, 10.5)), (GREY, box(9.5, 9.5)), (WHITE, box(8, 8)),
                                     (BLUE, segment(-5, 0, -1.5, 4.5, 1.6)), (BLUE, segment(-1.5, 4.5, 5.5, -5, 1.6))]),
    "Graphic_Checkbox_Off.png": (24, [(SHADOW, box(10.5, 10.5)), (GREY, box(9.5, 9.5)), (WHITE, box(8, 8))]),
}

if __name__ == "__main__":
    for name, (size, layers) in IMAGES.items():
        write_png(name, size, size, paint(size, layers))
