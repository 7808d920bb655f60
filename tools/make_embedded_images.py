#!/usr/bin/env python3
"""Draws the program's built-in pictures and writes them as PNG byte arrays.

Output: client/kess_images_data.cpp (regenerate with
`python3 tools/make_embedded_images.py`). The pictures are drawn here from
simple shapes: the game's name in block letters, a padlock and five status
icons (not wielding, asleep, burning hands, shocking grasp, sickening touch).
"""
import math
import os
import struct
import zlib


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]

    def set(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = rgba

    def rect(self, x1, y1, x2, y2, rgba):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.set(x, y, rgba)

    def disc(self, cx, cy, r, rgba):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, rgba)

    def ring(self, cx, cy, r1, r2, rgba, upper_only=False):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r1 <= d <= r2 and (not upper_only or y + 0.5 <= cy):
                    self.set(x, y, rgba)

    def polygon(self, pts, rgba):
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x1, y1), (x2, y2) = pts[i - 1], pts[i]
                if (y1 <= yc < y2) or (y2 <= yc < y1):
                    xs.append(x1 + (yc - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 <= b:
                        self.set(x, y, rgba)

    def line(self, x1, y1, x2, y2, rgba, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                dx, dy = x2 - x1, y2 - y1
                t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy or 1)))
                if math.hypot(px - (x1 + t * dx), py - (y1 + t * dy)) <= width / 2:
                    self.set(x, y, rgba)

    def png(self):
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.px)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Block letters, 5 columns by 7 rows.
LETTERS = {
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}


def logo():
    c = Canvas(192, 43)
    white = (255, 255, 255, 255)
    word = "EMBERMOOR"
    cw, ch, gap = 3, 4, 1       # 3x4 pixel blocks, one block between letters
    width = len(word) * (5 + gap) * cw - gap * cw
    x0, y0 = (192 - width) // 2, (43 - 7 * ch) // 2
    for n, letter in enumerate(word):
        for row, bits in enumerate(LETTERS[letter]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    x = x0 + (n * (5 + gap) + col) * cw
                    y = y0 + row * ch
                    c.rect(x, y, x + cw - 1, y + ch - 1, white)
    # A soft half-transparent underline.
    c.rect(x0, y0 + 7 * ch + 3, x0 + width - 1, y0 + 7 * ch + 4, (255, 255, 255, 128))
    return c


def lock():
    c = Canvas(21, 21)
    gold = (230, 190, 60, 255)
    c.ring(10.5, 9.0, 3.5, 5.5, (200, 200, 210, 255), upper_only=True)
    c.rect(5, 9, 6, 10, (200, 200, 210, 255))
    c.rect(14, 9, 15, 10, (200, 200, 210, 255))
    c.rect(3, 10, 17, 19, gold)
    c.disc(10.5, 13.5, 1.8, (60, 40, 0, 255))
    c.rect(10, 14, 10, 17, (60, 40, 0, 255))
    return c


def unwield():
    c = Canvas(17, 17)
    steel = (210, 210, 220, 255)
    c.line(3, 14, 13, 4, steel, 2.0)          # blade
    c.line(4, 9, 8, 13, (150, 110, 60, 255), 2.0)  # guard
    red = (230, 40, 40, 255)
    c.ring(8.5, 8.5, 6.5, 8.0, red)           # "not" circle
    c.line(3.5, 3.5, 13.5, 13.5, red, 1.6)
    return c


def sleep():
    c = Canvas(17, 17)
    blue = (140, 170, 255, 255)
    for x, y, s in ((1, 9, 6), (8, 4, 4), (12, 1, 3)):
        c.rect(x, y, x + s - 1, y, blue)
        c.line(x + s - 0.5, y + 0.5, x + 0.5, y + s - 0.5, blue, 1.2)
        c.rect(x, y + s - 1, x + s - 1, y + s - 1, blue)
    return c


def burn():
    c = Canvas(17, 17)
    c.polygon([(8.5, 1), (13, 8), (13.5, 12), (11, 16), (6, 16), (3.5, 12), (4, 8), (6.5, 10)], (240, 90, 20, 255))
    c.polygon([(8.5, 6), (11, 11), (10, 15), (7, 15), (6, 11)], (255, 210, 60, 255))
    return c


def shock():
    c = Canvas(17, 17)
    c.polygon([(10, 0), (3, 9), (8, 9), (6, 17), (14, 7), (9, 7), (12, 0)], (120, 200, 255, 255))
    c.line(9.5, 2, 6, 8, (230, 245, 255, 255), 1.0)
    return c


def sicken():
    c = Canvas(17, 17)
    green = (90, 200, 60, 255)
    for cx, cy, r in ((5, 11, 3.5), (11.5, 6, 3.0), (12, 13, 2.2)):
        c.disc(cx, cy, r, green)
        c.polygon([(cx - r * 0.7, cy - r * 0.6), (cx, cy - r * 1.9), (cx + r * 0.7, cy - r * 0.6)], green)
    c.disc(4.2, 10.2, 1.0, (200, 255, 180, 255))
    return c


IMAGES = [
    ("embermoor_text_transparent_white_png", logo),
    ("lock_png", lock),
    ("unwield_png", unwield),
    ("sleep_png", sleep),
    ("burn2_png", burn),
    ("shock2_png", shock),
    ("sicken2_png", sicken),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = ["// Built-in pictures as PNG files. Generated by tools/make_embedded_images.py;",
           "// do not edit by hand.",
           '#include "kess_images.h"', ""]
    for name, draw in IMAGES:
        data = draw().png()
        out.append("const unsigned char %s[%d] = {" % (name, len(data)))
        for i in range(0, len(data), 16):
            out.append("    " + " ".join("0x%02x," % b for b in data[i:i + 16]))
        out.append("};")
        out.append("const int %s_size = %d;" % (name, len(data)))
        out.append("")
    with open(os.path.join(root, "client", "kess_images_data.cpp"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
