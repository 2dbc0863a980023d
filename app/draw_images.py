#!/usr/bin/env python3
"""Draws Weftline's own images: the window icon, the hand pointer and the drag image.

Run from the repository root: python3 app/draw_images.py. Writes resources/weftline.png,
resources/HAND-M.CUR and resources/drag.ico. Plain Python, no image library: shapes are
rasterised with 4x4 supersampling and written as PNG and as 32-bit BMP-in-ICO/CUR.
"""
import math
import struct
import zlib

SS = 4  # subsamples per pixel side, for smooth edges


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def fill(self, inside, rgb):
        """Paints every pixel with the coverage of `inside(x, y)` (pixel units)."""
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    self.blend(x, y, rgb, hits / (SS * SS))

    def blend(self, x, y, rgb, a):
        r0, g0, b0, a0 = self.px[y][x]
        a0 /= 255.0
        out_a = a + a0 * (1 - a)
        if out_a == 0:
            return
        mix = lambda c, c0: (c * a + c0 * a0 * (1 - a)) / out_a
        self.px[y][x] = (round(mix(rgb[0], r0)), round(mix(rgb[1], g0)),
                         round(mix(rgb[2], b0)), round(out_a * 255))


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                c = not c
        return c
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def grow(shape, d):
    """The shape widened by about `d` pixels (for outlines)."""
    offs = [(d * math.cos(a), d * math.sin(a)) for a in
            [i * math.pi / 4 for i in range(8)]] + [(0, 0)]
    return lambda x, y: any(shape(x + ox, y + oy) for ox, oy in offs)


def png(canvas):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in canvas.px)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(
        ">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(canvas, cursor=False, hotspot=(0, 0)):
    w, h = canvas.w, canvas.h
    xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(canvas.px)
                   for p in row)
    mask_row = (w + 31) // 32 * 4
    mask = b""
    for row in reversed(canvas.px):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    dib = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask),
                      0, 0, 0, 0) + xor + mask
    if cursor:
        f1, f2 = hotspot
    else:
        f1, f2 = 1, 32
    header = struct.pack("<HHH", 0, 2 if cursor else 1, 1)
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, f1, f2, len(dib), 6 + 16)
    return header + entry + dib


def draw_icon():
    c = Canvas(64, 64)
    c.fill(rounded_rect(2, 2, 62, 62, 12), (34, 52, 72))
    # Warp threads (vertical) and weft threads (horizontal), woven over and under.
    warp = [(14, (231, 168, 62)), (28, (231, 168, 62)), (42, (231, 168, 62))]
    weft = [(14, (92, 196, 184)), (28, (92, 196, 184)), (42, (92, 196, 184))]
    for i, (x, col) in enumerate(warp):
        c.fill(rounded_rect(x, 8, x + 8, 56, 3), col)
    for j, (y, col) in enumerate(weft):
        c.fill(rounded_rect(8, y, 56, y + 8, 3), col)
        for i, (x, wcol) in enumerate(warp):
            if (i + j) % 2 == 0:  # warp passes over the weft here
                c.fill(rounded_rect(x, y - 1, x + 8, y + 9, 2), wcol)
    # The joined line: a bright bar across the bottom.
    c.fill(rounded_rect(8, 50, 56, 55, 2), (250, 250, 245))
    return c


def draw_hand():
    c = Canvas(32, 32)
    finger = rounded_rect(10, 2, 15, 17, 2.5)
    knuckles = union(rounded_rect(14.5, 10, 19, 18, 2.2), rounded_rect(18.5, 11, 23, 19, 2.2),
                     rounded_rect(22.5, 12.5, 27, 20, 2.2))
    palm = rounded_rect(10, 14, 27, 28, 4)
    thumb = polygon([(10.5, 16), (5, 12.5), (3.5, 14.5), (9, 23), (11, 22)])
    hand = union(finger, knuckles, palm, thumb)
    c.fill(grow(hand, 1.1), (0, 0, 0))
    c.fill(hand, (255, 255, 255))
    # Creases between the fingers.
    for x in (14.6, 18.6, 22.6):
        c.fill(rounded_rect(x, 12.5, x + 0.8, 17, 0.3), (0, 0, 0))
    return c


def draw_drag():
    c = Canvas(32, 32)
    page = polygon([(6, 2), (20, 2), (26, 8), (26, 30), (6, 30)])
    c.fill(grow(page, 1.0), (40, 40, 40))
    c.fill(page, (255, 255, 255))
    c.fill(polygon([(20, 2), (20, 8), (26, 8)]), (200, 200, 200))
    for y in (11, 15, 19, 23):
        c.fill(rounded_rect(9, y, 22, y + 1.6, 0.5), (120, 140, 170))
    # Up and down arrow: rows move.
    arrow = union(polygon([(16, 9), (11.5, 14), (20.5, 14)]),
                  polygon([(16, 28), (11.5, 23), (20.5, 23)]),
                  rounded_rect(14.8, 13, 17.2, 24, 0.3))
    c.fill(grow(arrow, 0.9), (255, 255, 255))
    c.fill(arrow, (30, 110, 200))
    return c


if __name__ == "__main__":
    with open("resources/weftline.png", "wb") as f:
        f.write(png(draw_icon()))
    with open("resources/HAND-M.CUR", "wb") as f:
        f.write(ico(draw_hand(), cursor=True, hotspot=(12, 2)))
    with open("resources/drag.ico", "wb") as f:
        f.write(ico(draw_drag()))
