#!/usr/bin/env python3
"""Draws the tool palette's icons and writes them as pixel arrays.

    tools/icons/makeicons.py > tools/icons/toolicons.inc

Every icon is drawn from shapes in unit coordinates (0..1, y down), 4 x 4
samples a pixel, over an opaque background: the tool icons 24 x 24 on
white, the options icons 20 x 20 on light blue, the VCR buttons 49 x 20 in
a released and a pressed form. The output lists rows bottom first, as the
rasters keep them.
"""
import math

SS = 4  # samples per pixel side


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[list(bg) for _ in range(w)] for _ in range(h)]

    def shape(self, inside, color, box=None):
        """Blends color by the share of samples where inside(x, y) holds
        (unit coordinates)."""
        x0, y0, x1, y1 = 0, 0, self.w, self.h
        if box:
            x0 = max(0, int(box[0] * self.w) - 1)
            y0 = max(0, int(box[1] * self.h) - 1)
            x1 = min(self.w, int(box[2] * self.w) + 2)
            y1 = min(self.h, int(box[3] * self.h) + 2)
        for j in range(y0, y1):
            for i in range(x0, x1):
                n = 0
                for sj in range(SS):
                    for si in range(SS):
                        if inside((i + (si + 0.5) / SS) / self.w, (j + (sj + 0.5) / SS) / self.h):
                            n += 1
                if n:
                    a = n / (SS * SS)
                    p = self.px[j][i]
                    for c in range(3):
                        p[c] = round(p[c] * (1 - a) + color[c] * a)

    # Sizes (widths, radii) are in units of the icon's smaller side.
    def unit(self):
        return 1.0 / min(self.w, self.h)

    def line(self, pts, width, color):
        asp = self.w / self.h
        hw = width / 2

        def d2seg(x, y, a, b):
            ax, ay = a[0] * asp, a[1]
            bx, by = b[0] * asp, b[1]
            x *= asp
            dx, dy = bx - ax, by - ay
            l2 = dx * dx + dy * dy
            t = 0 if l2 == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / l2))
            ex, ey = ax + t * dx - x, ay + t * dy - y
            return ex * ex + ey * ey

        segs = list(zip(pts, pts[1:])) or [(pts[0], pts[0])]
        for a, b in segs:
            box = (min(a[0], b[0]) - hw, min(a[1], b[1]) - hw, max(a[0], b[0]) + hw, max(a[1], b[1]) + hw)
            self.shape(lambda x, y, a=a, b=b: d2seg(x, y, a, b) <= hw * hw, color, box)

    def poly(self, pts, color):
        def inside(x, y):
            c = False
            n = len(pts)
            for k in range(n):
                (ax, ay), (bx, by) = pts[k], pts[(k + 1) % n]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    c = not c
            return c
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.shape(inside, color, (min(xs), min(ys), max(xs), max(ys)))

    def disk(self, c, r, color, inner=0.0):
        asp = self.w / self.h

        def inside(x, y):
            d = ((x - c[0]) * asp) ** 2 + (y - c[1]) ** 2
            return inner * inner <= d <= r * r
        self.shape(inside, color, (c[0] - r / asp, c[1] - r, c[0] + r / asp, c[1] + r))

    def rect(self, x0, y0, x1, y1, color):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color)

    def frame(self, x0, y0, x1, y1, width, color):
        self.line([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)], width, color)


INK = (40, 40, 48)
BLUE = (40, 100, 200)
RED = (200, 50, 40)
GREEN = (50, 150, 60)
YELLOW = (235, 190, 40)
GREY = (150, 150, 150)
PINK = (230, 120, 150)


def arc(cx, cy, r, a0, a1, n=16, aspect=1.0):
    """Points of a circular arc; aspect is the icon's width over its height."""
    return [(cx + r / aspect * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
             cy - r * math.sin(math.radians(a0 + (a1 - a0) * k / n))) for k in range(n + 1)]


def arrow_head(c, tip, back, width, color):
    dx, dy = tip[0] - back[0], tip[1] - back[1]
    l = math.hypot(dx, dy)
    nx, ny = -dy / l * width, dx / l * width
    c.poly([tip, (back[0] + nx, back[1] + ny), (back[0] - nx, back[1] - ny)], color)


def pointer(c, x, y, s, color):
    pts = [(0, 0), (0, 0.72), (0.18, 0.56), (0.3, 0.85), (0.42, 0.8), (0.3, 0.52), (0.52, 0.52)]
    c.poly([(x + px * s, y + py * s) for px, py in pts], color)


def fill(c):
    c.poly([(0.18, 0.42), (0.5, 0.15), (0.82, 0.47), (0.5, 0.78)], GREY)
    c.poly([(0.26, 0.44), (0.5, 0.24), (0.74, 0.48), (0.5, 0.69)], (245, 245, 245))
    c.line([(0.18, 0.42), (0.5, 0.15), (0.82, 0.47), (0.5, 0.78), (0.18, 0.42)], 0.07, INK)
    c.poly([(0.18, 0.42), (0.1, 0.62), (0.16, 0.8), (0.24, 0.62)], BLUE)


def select_filler(c):
    for k in range(6):
        t0, t1 = k / 6, k / 6 + 0.09
        c.line([(0.12 + 0.76 * t0, 0.15), (0.12 + 0.76 * t1, 0.15)], 0.06, INK)
        c.line([(0.12 + 0.76 * t0, 0.85), (0.12 + 0.76 * t1, 0.85)], 0.06, INK)
        c.line([(0.12, 0.15 + 0.7 * t0), (0.12, 0.15 + 0.7 * t1)], 0.06, INK)
        c.line([(0.88, 0.15 + 0.7 * t0), (0.88, 0.15 + 0.7 * t1)], 0.06, INK)
    c.rect(0.24, 0.28, 0.76, 0.72, BLUE)


def pen(c):
    c.poly([(0.72, 0.1), (0.9, 0.28), (0.4, 0.78), (0.22, 0.6)], BLUE)
    c.poly([(0.22, 0.6), (0.4, 0.78), (0.12, 0.88)], (235, 205, 160))
    c.poly([(0.12, 0.88), (0.17, 0.76), (0.23, 0.83)], INK)
    c.line([(0.72, 0.1), (0.9, 0.28), (0.4, 0.78), (0.12, 0.88), (0.22, 0.6), (0.72, 0.1)], 0.05, INK)


def pegbar_arrow(c):
    for tip, back in (((0.5, 0.08), (0.5, 0.3)), ((0.5, 0.92), (0.5, 0.7)),
                      ((0.08, 0.5), (0.3, 0.5)), ((0.92, 0.5), (0.7, 0.5))):
        arrow_head(c, tip, back, 0.13, INK)
    c.line([(0.5, 0.25), (0.5, 0.75)], 0.07, INK)
    c.line([(0.25, 0.5), (0.75, 0.5)], 0.07, INK)
    c.disk((0.5, 0.5), 0.12, PINK)


def modify_thickness(c):
    c.poly([(0.1, 0.62), (0.9, 0.25), (0.9, 0.75)], INK)
    c.line([(0.1, 0.2), (0.35, 0.2)], 0.06, BLUE)
    c.line([(0.1, 0.88), (0.55, 0.88)], 0.16, BLUE)


def text(c):
    c.rect(0.18, 0.14, 0.82, 0.28, INK)
    c.rect(0.43, 0.14, 0.57, 0.86, INK)
    c.rect(0.33, 0.78, 0.67, 0.86, INK)


def modify_stroke(c):
    pts = [(0.1 + 0.8 * t / 20, 0.7 - 0.55 * math.sin(math.pi * t / 20)) for t in range(21)]
    c.line(pts, 0.07, INK)
    for p in ((0.1, 0.7), (0.5, 0.15), (0.9, 0.7)):
        c.rect(p[0] - 0.08, p[1] - 0.08, p[0] + 0.08, p[1] + 0.08, BLUE)


def bender(c):
    c.line([(0.1, 0.8), (0.5, 0.8), (0.85, 0.3)], 0.08, INK)
    c.line(arc(0.5, 0.8, 0.25, 0, 55), 0.05, RED)
    c.disk((0.5, 0.8), 0.08, RED)


def cutter(c):
    c.line([(0.2, 0.15), (0.72, 0.68)], 0.08, INK)
    c.line([(0.8, 0.15), (0.28, 0.68)], 0.08, INK)
    c.disk((0.22, 0.78), 0.14, RED, 0.08)
    c.disk((0.78, 0.78), 0.14, RED, 0.08)


def eraser(c):
    c.poly([(0.1, 0.62), (0.5, 0.22), (0.9, 0.5), (0.5, 0.9)], PINK)
    c.poly([(0.1, 0.62), (0.3, 0.42), (0.7, 0.7), (0.5, 0.9)], (245, 245, 245))
    c.line([(0.1, 0.62), (0.5, 0.22), (0.9, 0.5), (0.5, 0.9), (0.1, 0.62)], 0.05, INK)


def warp(c):
    for y in (0.25, 0.5, 0.75):
        pts = [(0.1 + 0.8 * t / 20, y + 0.1 * math.sin(2 * math.pi * t / 20)) for t in range(21)]
        c.line(pts, 0.06, INK)
    c.disk((0.5, 0.5), 0.1, BLUE)


def smoother(c):
    c.line([(0.1, 0.4), (0.25, 0.2), (0.4, 0.4), (0.55, 0.2), (0.7, 0.4), (0.9, 0.2)], 0.05, GREY)
    pts = [(0.1 + 0.8 * t / 20, 0.72 - 0.08 * math.sin(2 * math.pi * t / 20)) for t in range(21)]
    c.line(pts, 0.08, INK)


def stroke_arrow(c):
    pointer(c, 0.22, 0.08, 0.9, INK)


def pick_style(c):
    c.line([(0.2, 0.8), (0.62, 0.38)], 0.1, GREY)
    c.line([(0.55, 0.3), (0.7, 0.45)], 0.18, INK)
    c.disk((0.76, 0.24), 0.14, INK)
    c.disk((0.14, 0.86), 0.07, BLUE)


def joiner(c):
    c.line([(0.1, 0.75), (0.45, 0.4)], 0.08, INK)
    c.line([(0.55, 0.4), (0.9, 0.75)], 0.08, INK)
    c.line(arc(0.5, 0.42, 0.08, 0, 180), 0.05, RED)
    c.disk((0.5, 0.36), 0.06, RED)


def primitive(c):
    c.frame(0.1, 0.1, 0.55, 0.55, 0.07, INK)
    c.disk((0.62, 0.62), 0.28, BLUE, 0.21)


def level_arrow(c):
    c.frame(0.08, 0.08, 0.92, 0.92, 0.05, GREY)
    pointer(c, 0.3, 0.18, 0.75, INK)


def pan(c):
    for tip, back in (((0.5, 0.06), (0.5, 0.28)), ((0.5, 0.94), (0.5, 0.72)),
                      ((0.06, 0.5), (0.28, 0.5)), ((0.94, 0.5), (0.72, 0.5))):
        arrow_head(c, tip, back, 0.12, INK)
    c.line([(0.5, 0.22), (0.5, 0.78)], 0.08, INK)
    c.line([(0.22, 0.5), (0.78, 0.5)], 0.08, INK)


def zoom(c):
    c.disk((0.42, 0.42), 0.3, INK, 0.22)
    c.disk((0.42, 0.42), 0.22, (220, 235, 250))
    c.line([(0.64, 0.64), (0.88, 0.88)], 0.13, INK)


def rotate(c):
    c.line(arc(0.5, 0.5, 0.32, 100, 380, 24), 0.08, INK)
    arrow_head(c, (0.56, 0.06), (0.4, 0.19), 0.14, INK)


TOOLS = [
    ("Fill", fill, False), ("SelectFiller", select_filler, False), ("Pen", pen, True),
    ("Arrow", pegbar_arrow, False), ("ModifyThickness", modify_thickness, True), ("Text", text, True),
    ("ModifyStroke", modify_stroke, True), ("Bender", bender, False), ("Cutter", cutter, False),
    ("Eraser", eraser, True), ("Warp", warp, True), ("Smoother", smoother, False),
    ("StrokeArrow", stroke_arrow, True), ("PickStyle", pick_style, False), ("Joiner", joiner, False),
    ("Primitive", primitive, True), ("LevelArrow", level_arrow, False), ("Pan", pan, False),
    ("Zoom", zoom, False), ("Rotate", rotate, False),
]


# VCR glyphs, drawn on the 49 x 20 button (unit coordinates of the button).
def tri(c, x0, x1, color, left=False):
    if left:
        c.poly([(x1, 0.22), (x1, 0.78), (x0, 0.5)], color)
    else:
        c.poly([(x0, 0.22), (x0, 0.78), (x1, 0.5)], color)


def vcr_loop(c, col):
    c.line(arc(0.5, 0.5, 0.3, 40, 320, 24, c.w / c.h), 0.1, col)
    arrow_head(c, (0.58, 0.27), (0.54, 0.08), 0.12, col)


def vcr_play(c, col):
    tri(c, 0.42, 0.6, col)


def vcr_pause(c, col):
    c.rect(0.4, 0.22, 0.46, 0.78, col)
    c.rect(0.54, 0.22, 0.6, 0.78, col)


def vcr_end(c, col):
    tri(c, 0.38, 0.56, col)
    c.rect(0.57, 0.22, 0.62, 0.78, col)


def vcr_start(c, col):
    c.rect(0.38, 0.22, 0.43, 0.78, col)
    tri(c, 0.44, 0.62, col, left=True)


def vcr_next(c, col):
    tri(c, 0.44, 0.56, col)
    c.rect(0.57, 0.3, 0.6, 0.7, col)


def vcr_prev(c, col):
    c.rect(0.4, 0.3, 0.43, 0.7, col)
    tri(c, 0.44, 0.56, col, left=True)


def vcr_key(c, col):
    c.disk((0.42, 0.5), 0.22, col, 0.1)
    c.rect(0.46, 0.44, 0.66, 0.56, col)
    c.rect(0.6, 0.56, 0.63, 0.72, col)


VCR = [("Loop", vcr_loop), ("Play", vcr_play), ("Pause", vcr_pause), ("End", vcr_end),
       ("Start", vcr_start), ("NextFrame", vcr_next), ("PrevFrame", vcr_prev),
       ("ToggleKeyframeFrame", vcr_key)]


def vcr_icon(draw, pressed):
    bg = (150, 170, 190) if pressed else (225, 228, 232)
    c = Canvas(49, 20, bg)
    light, dark = ((90, 100, 110), (250, 250, 250)) if pressed else ((255, 255, 255), (120, 125, 130))
    c.rect(0, 0, 1, 0.05, light)
    c.rect(0, 0, 0.02, 1, light)
    c.rect(0, 0.95, 1, 1, dark)
    c.rect(0.98, 0, 1, 1, dark)
    draw(c, (255, 255, 255) if pressed else INK)
    return c


def emit(name, c):
    rows = []
    for row in reversed(c.px):  # bottom row first
        rows.append("  " + " ".join("P(0x%02x%02x%02x)," % tuple(p) for p in row))
    return "const TPixelRGBM32 %s[%d] = {\n%s\n};\n" % (name, c.w * c.h, "\n".join(rows))


def main():
    out = ["// Made by tools/icons/makeicons.py: do not edit.\n"]
    for name, draw, options in TOOLS:
        c = Canvas(24, 24, (255, 255, 255))
        draw(c)
        out.append(emit("icon%s" % name, c))
        if options:
            c = Canvas(20, 20, (171, 211, 229))
            draw(c)
            out.append(emit("optionsIcon%s" % name, c))
    for name, draw in VCR:
        out.append(emit("vcr%s" % name, vcr_icon(draw, False)))
        out.append(emit("vcr%sPressed" % name, vcr_icon(draw, True)))
    print("\n".join(out), end="")


if __name__ == "__main__":
    main()
