#!/usr/bin/env python3
"""Draws the vectorizer benchmark's pages: 2000 x 2000 anti-aliased line art
("clean"), the same kind of drawing with specks ("noisy") and hatching
("hatched"). For each page NAME it writes NAME.pgm (grey, 8 bits), NAME.pbm
(ink where grey < 200) and NAME.lines, the true centre lines:

  line HALFWIDTH x0 y0 x1 y1 ...   a polyline, x the column, y the row,
                                   pixel centres on integers
  junction x y                     where lines meet
  speck x y                        a noise pixel

Usage: makepages.py OUTPUT_FOLDER
"""
import math
import os
import random
import sys

SIZE = 2000
PIECE = 6.0  # segments are rasterised in pieces this long


class Page:
    def __init__(self):
        self.cover = bytearray(SIZE * SIZE)  # ink coverage 0..255
        self.lines = []
        self.junctions = []
        self.specks = []

    def polyline(self, points, half):
        self.lines.append((half, points))
        for a, b in zip(points, points[1:]):
            self.segment(a, b, half)

    def segment(self, a, b, half):
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        n = max(1, int(math.ceil(length / PIECE)))
        for k in range(n):
            p = (a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n)
            q = (a[0] + (b[0] - a[0]) * (k + 1) / n, a[1] + (b[1] - a[1]) * (k + 1) / n)
            self.capsule(p, q, half)

    def capsule(self, a, b, half):
        # Coverage of a pixel from its centre's distance to the centre line:
        # a linear ramp one pixel wide across the edge.
        reach = half + 0.5
        x0 = max(0, int(math.floor(min(a[0], b[0]) - reach)))
        x1 = min(SIZE - 1, int(math.ceil(max(a[0], b[0]) + reach)))
        y0 = max(0, int(math.floor(min(a[1], b[1]) - reach)))
        y1 = min(SIZE - 1, int(math.ceil(max(a[1], b[1]) + reach)))
        ax, ay = a
        dx, dy = b[0] - ax, b[1] - ay
        l2 = dx * dx + dy * dy
        cover = self.cover
        for y in range(y0, y1 + 1):
            row = y * SIZE
            py = y - ay
            for x in range(x0, x1 + 1):
                px = x - ax
                t = (px * dx + py * dy) / l2 if l2 > 0 else 0.0
                t = 0.0 if t < 0 else (1.0 if t > 1 else t)
                ex, ey = px - t * dx, py - t * dy
                c = reach - math.sqrt(ex * ex + ey * ey)
                if c <= 0:
                    continue
                v = 255 if c >= 1 else int(255 * c + 0.5)
                if v > cover[row + x]:
                    cover[row + x] = v

    def distance(self, x, y):
        """Distance from (x, y) to the nearest line's edge."""
        best = 1e9
        for half, pts in self.lines:
            for a, b in zip(pts, pts[1:]):
                dx, dy = b[0] - a[0], b[1] - a[1]
                l2 = dx * dx + dy * dy
                t = ((x - a[0]) * dx + (y - a[1]) * dy) / l2 if l2 > 0 else 0.0
                t = min(1.0, max(0.0, t))
                best = min(best, math.hypot(x - a[0] - t * dx, y - a[1] - t * dy) - half)
        return best

    def write(self, folder, name):
        base = os.path.join(folder, name)
        grey = bytes(255 - c for c in self.cover)
        with open(base + ".pgm", "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (SIZE, SIZE))
            f.write(grey)
        with open(base + ".pbm", "wb") as f:
            f.write(b"P4\n%d %d\n" % (SIZE, SIZE))
            rowbytes = (SIZE + 7) // 8
            out = bytearray(rowbytes * SIZE)
            for y in range(SIZE):
                row = y * SIZE
                for x in range(SIZE):
                    if grey[row + x] < 200:
                        out[y * rowbytes + (x >> 3)] |= 0x80 >> (x & 7)
            f.write(out)
        with open(base + ".lines.tmp", "w") as f:
            for half, pts in self.lines:
                f.write("line %g %s\n" % (half, " ".join("%.3f %.3f" % p for p in pts)))
            for j in self.junctions:
                f.write("junction %.3f %.3f\n" % j)
            for s in self.specks:
                f.write("speck %d %d\n" % s)
        # The lines file is written last: its presence says the page is whole.
        os.replace(base + ".lines.tmp", base + ".lines")


def off(p):
    # Edges on pixel centres would make widths depend on rounding.
    return (p[0] + 0.125, p[1] + 0.125)


def star(page, rnd, c, spokes, length):
    turn = rnd.uniform(0, 2 * math.pi)
    c = off(c)
    for k in range(spokes):
        a = turn + 2 * math.pi * k / spokes
        end = (c[0] + length * math.cos(a), c[1] + length * math.sin(a))
        page.polyline([c, end], rnd.uniform(1.0, 3.0))
    page.junctions.append(c)


def arc(page, c, r, a0, a1, half):
    n = max(8, int(abs(a1 - a0) * r / 3))
    c = off(c)
    page.polyline([(c[0] + r * math.cos(a0 + (a1 - a0) * k / n),
                    c[1] + r * math.sin(a0 + (a1 - a0) * k / n)) for k in range(n + 1)], half)


def wave(page, a, length, amplitude, period, half):
    a = off(a)
    n = int(length / 3)
    page.polyline([(a[0] + length * k / n,
                    a[1] + amplitude * math.sin(2 * math.pi * length * k / n / period)) for k in range(n + 1)], half)


def shapes(page, rnd, cx, cy):
    """One 500 x 500 cell of line art."""
    kind = rnd.randrange(4)
    if kind == 0:
        arc(page, (cx + 250, cy + 250), rnd.uniform(120, 200), 0, 2 * math.pi, rnd.uniform(1, 3))
        arc(page, (cx + 250, cy + 250), rnd.uniform(40, 90), 0.5, 4.5, rnd.uniform(1, 3))
    elif kind == 1:
        for i in range(4):
            wave(page, (cx + 40, cy + 80 + 110 * i), 420, rnd.uniform(10, 40), rnd.uniform(120, 300),
                 rnd.uniform(1, 3))
    elif kind == 2:
        # A T, a crossing and a corner.
        h = rnd.uniform(1, 3)
        a, b = off((cx + 40, cy + 100)), off((cx + 460, cy + 100))
        m = off((cx + 250, cy + 100))
        page.polyline([a, m], h)
        page.polyline([m, b], h)
        page.polyline([m, off((cx + 250, cy + 220))], rnd.uniform(1, 3))
        page.junctions.append(m)
        x = off((cx + 150, cy + 340))
        for d in ((-100, -90), (100, -90), (100, 90), (-100, 90)):
            page.polyline([x, (x[0] + d[0], x[1] + d[1] * 0.9)], h)
        page.junctions.append(x)
        corner = off((cx + 440, cy + 300))
        page.polyline([off((cx + 320, cy + 300)), corner, off((cx + 380, cy + 460))], rnd.uniform(1, 3))
        page.junctions.append(corner)
    else:
        for i in range(10):
            a = i * math.pi / 10 + rnd.uniform(0, 0.1)
            c = (cx + 80 + (i % 5) * 85, cy + 130 + (i // 5) * 240)
            d = (70 * math.cos(a), 70 * math.sin(a))
            page.polyline([off((c[0] - d[0], c[1] - d[1])), off((c[0] + d[0], c[1] + d[1]))],
                          1 + 0.5 * (i % 5))


def lineArt(page, rnd):
    # Junctions of 3 to 10 lines in eight cells, other shapes in the rest.
    cells = [(x, y) for y in range(4) for x in range(4)]
    rnd.shuffle(cells)
    for i, (x, y) in enumerate(cells):
        cx, cy = 20 + 490 * x, 20 + 490 * y
        if i < 8:
            star(page, rnd, (cx + 245, cy + 245), 3 + i, rnd.uniform(150, 200))
        else:
            shapes(page, rnd, cx, cy)


def clean():
    page = Page()
    lineArt(page, random.Random(1))
    return page


def noisy():
    page = Page()
    rnd = random.Random(2)
    lineArt(page, rnd)
    # Dark specks of one or two pixels, clear of the lines.
    placed = 0
    while placed < 4000:
        x, y = rnd.randrange(10, SIZE - 10), rnd.randrange(10, SIZE - 10)
        if page.cover[y * SIZE + x] or page.distance(x, y) < 4:
            continue
        v = rnd.randrange(150, 256)
        for dx, dy in [(0, 0)] + ([(1, 0)] if rnd.random() < 0.3 else []):
            page.cover[(y + dy) * SIZE + x + dx] = v
            page.specks.append((x + dx, y))
        placed += 1
    return page


def hatched():
    page = Page()
    rnd = random.Random(3)
    for gy in range(4):
        for gx in range(4):
            x0, y0 = 40 + 490 * gx, 40 + 490 * gy
            x1, y1 = x0 + 420, y0 + 420
            outline = [off(p) for p in ((x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0))]
            page.polyline(outline, 1.5)
            page.junctions.extend(outline[:4])
            spacing = rnd.uniform(9, 14)
            half = rnd.uniform(1.0, 1.5)
            angles = [rnd.uniform(0.2, 1.3)]
            if (gx + gy) % 3 == 0:
                angles.append(angles[0] + math.pi / 2)
                spacing = max(spacing, 16)
            for a in angles:
                ux, uy = math.cos(a), math.sin(a)
                nx, ny = -uy, ux
                cx, cy = 0.5 * (x0 + x1), 0.5 * (y0 + y1)
                k = -40
                while k <= 40:
                    # The hatch line, kept 8 px inside the outline.
                    px, py = cx + k * spacing * nx, cy + k * spacing * ny
                    lo, hi = -1e9, 1e9
                    for p, u, a0, a1 in ((px, ux, x0 + 8, x1 - 8), (py, uy, y0 + 8, y1 - 8)):
                        if abs(u) < 1e-9:
                            if not a0 <= p <= a1:
                                lo, hi = 1, 0
                            continue
                        t0, t1 = (a0 - p) / u, (a1 - p) / u
                        lo, hi = max(lo, min(t0, t1)), min(hi, max(t0, t1))
                    if hi - lo > 20:
                        page.polyline([off((px + lo * ux, py + lo * uy)), off((px + hi * ux, py + hi * uy))], half)
                    k += 1
    return page


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for name, make in (("clean", clean), ("noisy", noisy), ("hatched", hatched)):
        if not os.path.exists(os.path.join(folder, name + ".lines")):
            make().write(folder, name)


if __name__ == "__main__":
    main()
