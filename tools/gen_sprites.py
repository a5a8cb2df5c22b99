#!/usr/bin/env python3
"""Writes every Harrowdusk sprite as SVG under assets/sprites/ plus manifest.json.

Deterministic: same input, same bytes. Only shapes the game's SVG rasteriser handles well.
"""
import json
import math
import os
import random
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sprites")
PX_PER_UNIT = 130
INK = "#1e1a24"


# ---------------------------------------------------------------- colour

def rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def hexc(t):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in t)


def mix(a, b, t):
    ra, rb = rgb(a), rgb(b)
    return hexc([ra[i] + (rb[i] - ra[i]) * t for i in range(3)])


def light(c, t=0.3):
    return mix(c, "#ffffff", t)


def dark(c, t=0.3):
    return mix(c, "#000000", t)


# ---------------------------------------------------------------- svg writer

def num(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pct(v):
    """Bounding-box gradient coordinates must be percentages for the game's rasteriser."""
    return num(v * 100) + "%"


def pts(points):
    return " ".join("%s,%s" % (num(x), num(y)) for x, y in points)


class Svg:
    """One SVG document; coordinates are in viewBox units."""

    def __init__(self, px_w, px_h, vb, stroke):
        self.px = (px_w, px_h)
        self.vb = vb  # (min_x, min_y, width, height)
        self.sw = stroke  # standard outline width in viewBox units
        self.defs = []
        self.grads = {}
        self.body = []
        self.depth = 1

    def _attrs(self, attrs):
        out = []
        for k, v in attrs.items():
            if v is None:
                continue
            if isinstance(v, float):
                v = num(v)
            out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v))
        return " ".join(out)

    def el(self, tag, **attrs):
        self.body.append("  " * self.depth + "<%s %s/>" % (tag, self._attrs(attrs)))

    def open(self, transform=None, opacity=None):
        self.body.append("  " * self.depth + "<g %s>" % self._attrs(
            {"transform": transform, "opacity": opacity}))
        self.depth += 1

    def close(self):
        self.depth -= 1
        self.body.append("  " * self.depth + "</g>")

    def _grad(self, tag, geom, stops):
        body = ["%s>" % self._attrs(geom)]
        for off, col, op in stops:
            body.append("      <stop offset=\"%s\" stop-color=\"%s\" stop-opacity=\"%s\"/>"
                        % (num(off), col, num(op)))
        body.append("    </%s>" % tag)
        key = "\n".join(body)
        if key not in self.grads:  # identical gradients are shared
            self.grads[key] = "g%d" % len(self.defs)
            self.defs.append("    <%s id=\"%s\" %s" % (tag, self.grads[key], key))
        return "url(#%s)" % self.grads[key]

    def linear(self, stops, x1=0.0, y1=0.0, x2=0.0, y2=1.0, user=False):
        geom = {"x1": x1, "y1": y1, "x2": x2, "y2": y2}
        if not user:
            geom = {k: pct(v) for k, v in geom.items()}
        else:
            geom["gradientUnits"] = "userSpaceOnUse"
        return self._grad("linearGradient", geom, [s if len(s) == 3 else (*s, 1) for s in stops])

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, user=False):
        geom = {"cx": cx, "cy": cy, "r": r}
        if not user:
            geom = {k: pct(v) for k, v in geom.items()}
        else:
            geom["gradientUnits"] = "userSpaceOnUse"
        return self._grad("radialGradient", geom, [s if len(s) == 3 else (*s, 1) for s in stops])

    def text(self):
        mx, my, w, h = self.vb
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s %s %s %s">'
                % (self.px[0], self.px[1], num(mx), num(my), num(w), num(h)))
        parts = [head]
        if self.defs:
            parts += ["  <defs>"] + self.defs + ["  </defs>"]
        parts += self.body + ["</svg>", ""]
        return "\n".join(parts)


# ---------------------------------------------------------------- drawing helpers
# Every filled shape gets the same treatment: a dark outline plus a soft dome shade
# (lighter centre, darker rim). The highlight sits at the centre so it stays right
# however the game rotates the sprite.

def dome(s, col, hi=0.35, lo=0.25):
    return s.radial([(0, light(col, hi)), (0.6, col), (1, dark(col, lo))], cx=0.45, cy=0.42, r=0.62)


def paint(s, col, shade):
    return dome(s, col) if shade else col


def outline(s, ink, sw, shade):
    """Stroke attributes: volumes get the full outline, flat details a finer one."""
    if not ink:
        return {}
    return {"stroke": ink, "stroke_width": float(sw if sw is not None else (s.sw if shade else s.sw * 0.6))}


def circle(s, x, y, r, col, shade=True, sw=None, ink=INK, **kw):
    s.el("circle", cx=float(x), cy=float(y), r=float(r), fill=paint(s, col, shade),
         **outline(s, ink, sw, shade), **kw)


def ellipse(s, x, y, rx, ry, col, shade=True, sw=None, ink=INK, **kw):
    s.el("ellipse", cx=float(x), cy=float(y), rx=float(rx), ry=float(ry), fill=paint(s, col, shade),
         **outline(s, ink, sw, shade), **kw)


def rect(s, x, y, w, h, col, rx=0.0, shade=True, sw=None, ink=INK, **kw):
    s.el("rect", x=float(x), y=float(y), width=float(w), height=float(h), rx=float(rx) if rx else None,
         fill=paint(s, col, shade), **outline(s, ink, sw, shade), **kw)


def poly(s, points, col, shade=True, sw=None, ink=INK, **kw):
    s.el("polygon", points=pts(points), fill=paint(s, col, shade), **outline(s, ink, sw, shade),
         stroke_linejoin="round", **kw)


def path(s, d, col, shade=True, sw=None, ink=INK, **kw):
    s.el("path", d=d, fill=paint(s, col, shade) if col else "none", **outline(s, ink, sw, shade),
         stroke_linejoin="round", **kw)


def line(s, x1, y1, x2, y2, col, w, cap="round", **kw):
    s.el("line", x1=float(x1), y1=float(y1), x2=float(x2), y2=float(y2), stroke=col,
         stroke_width=float(w), stroke_linecap=cap, **kw)


def stroke_path(s, d, col, w, cap="round", **kw):
    s.el("path", d=d, fill="none", stroke=col, stroke_width=float(w), stroke_linecap=cap,
         stroke_linejoin="round", **kw)


def limb(s, x1, y1, x2, y2, col, w):
    """A thick outlined stroke: ink underneath, colour on top."""
    line(s, x1, y1, x2, y2, INK, w + 2 * s.sw)
    line(s, x1, y1, x2, y2, col, w)


def rot(x, y, deg):
    a = math.radians(deg)
    return x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def arc_d(cx, cy, r, a0, a1):
    """Path data for a circular arc from angle a0 to a1 (degrees, clockwise on screen)."""
    x0, y0 = polar(cx, cy, r, a0)
    x1, y1 = polar(cx, cy, r, a1)
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return "M%s %s A%s %s 0 %d 1 %s %s" % (num(x0), num(y0), num(r), num(r), large, num(x1), num(y1))


def dashed_arc(s, cx, cy, r, a0, a1, n, col, w):
    """n dashes along an arc, each its own path (the rasteriser's dash support is unreliable)."""
    step = (a1 - a0) / n
    for k in range(n):
        stroke_path(s, arc_d(cx, cy, r, a0 + k * step, a0 + (k + 0.55) * step), col, w)


def blob_d(cx, cy, r, n, rng, wobble, start=0.0):
    """A closed smooth blob: n points around a circle, radius jittered, joined with quadratics."""
    pts_ = []
    for i in range(n):
        a = start + 360.0 * i / n
        rr = r * (1 + rng.uniform(-wobble, wobble))
        pts_.append(polar(cx, cy, rr, a))
    return smooth_closed(pts_)


def smooth_closed(p):
    """Closed curve through midpoints, using the points as quadratic controls."""
    n = len(p)
    mids = [((p[i][0] + p[(i + 1) % n][0]) / 2, (p[i][1] + p[(i + 1) % n][1]) / 2) for i in range(n)]
    d = "M%s %s" % (num(mids[-1][0]), num(mids[-1][1]))
    for i in range(n):
        d += " Q%s %s %s %s" % (num(p[i][0]), num(p[i][1]), num(mids[i][0]), num(mids[i][1]))
    return d + " Z"


def scallop_d(cx, cy, r, n, bump, start=0.0):
    """Closed outline made of n outward bumps (clouds, canopies, afros, chef hats)."""
    d = ""
    for i in range(n):
        a0 = start + 360.0 * i / n
        a1 = start + 360.0 * (i + 1) / n
        x0, y0 = polar(0, 0, r, a0)
        x1, y1 = polar(0, 0, r, a1)
        cxm, cym = polar(0, 0, r + bump * 2, (a0 + a1) / 2)
        if i == 0:
            d += "M%s %s" % (num(cx + x0), num(cy + y0))
        d += " Q%s %s %s %s" % (num(cx + cxm), num(cy + cym), num(cx + x1), num(cy + y1))
    return d + " Z"


def star_pts(cx, cy, r_out, r_in, n, start=-90.0):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        out.append(polar(cx, cy, r, start + 180.0 * i / n))
    return out


# ---------------------------------------------------------------- characters
# Characters are drawn in a box of about 85 units centred on the origin, facing +x.
# The character's left is -y. Layers, bottom up: shadow, feet, arms, torso,
# back items, head, hair, headwear.

CHAR_BOX = {False: 105.0, True: 110.0}  # viewBox units per world unit: 84 (player) / 88 (zombie) across
CHAR_SW = 2.9
WALK_FRAMES = 6


class Body:
    """Geometry and colours of one character in one frame, shared by all part painters."""

    def __init__(self, s, p, zombie, frame):
        self.s, self.p, self.zombie = s, p, zombie
        self.rng = random.Random(p["seed"])
        big = p.get("heavy", False)
        self.cx = -3.0
        self.rx = 17.0 if big else 15.0
        self.ry = 29.0 if big else 26.0
        self.r = 15.0 if big else 14.5
        self.hx = 5.0 if zombie else 1.0
        self.hy = 0.0
        self.phase = 0.0 if frame is None else 2 * math.pi * frame / WALK_FRAMES
        self.moving = frame is not None
        if zombie:  # shamble: the head lolls, the trunk sways sideways
            self.ry -= 1.5
            self.hx += 1.2 * math.sin(self.phase + 0.8)
            self.hy = 2.2 * math.sin(self.phase + 0.4)
        self.twist = (4.0 if zombie else 5.0) * math.sin(self.phase) if self.moving else 0.0


def chord(cx, rx, ry, x, inset):
    """Half-height of the torso ellipse at x, minus an inset; 0 outside."""
    u = (x - cx) / rx
    return max(0.0, ry * math.sqrt(max(0.0, 1 - u * u)) - inset)


def hairline_d(cx, cy, r, theta, reach):
    """Region of the head behind a curved hairline; reach = how far forward it bulges (in r)."""
    x0, y0 = polar(cx, cy, r, theta)
    x1, y1 = polar(cx, cy, r, -theta)
    return ("M%s %s A%s %s 0 1 1 %s %s Q%s %s %s %s Z" % (
        num(x0), num(y0), num(r), num(r), num(x1), num(y1),
        num(cx + r * reach), num(cy), num(x0), num(y0)))


# -- limbs

def foot(s, x, y, rx, ry, col, angle=0.0):
    s.open(transform="translate(%s %s) rotate(%s)" % (num(x), num(y), num(angle)))
    ellipse(s, 0, 0, rx, ry, col)
    ellipse(s, rx * 0.3, 0, rx * 0.4, ry * 0.45, light(col, 0.3), shade=False, ink=None, opacity=0.7)
    s.close()


def hand(s, x, y, r, col, claws):
    if claws:
        for dy in (-0.6, 0.0, 0.6):
            limb(s, x, y + dy * r, x + r * 1.5, y + dy * r * 1.2, col, r * 0.5)
    circle(s, x, y, r, col)


def arm(s, sx, sy, hx, hy, skin, sleeve, frac, width, torn):
    limb(s, sx, sy, hx, hy, skin, width)
    if frac <= 0:
        return
    ex, ey = sx + (hx - sx) * frac, sy + (hy - sy) * frac
    limb(s, sx, sy, ex, ey, sleeve, width + 2.4)
    if torn:  # ragged cuff: a flap hanging past the sleeve end
        ln = math.hypot(hx - sx, hy - sy) or 1.0
        ux, uy = (hx - sx) / ln, (hy - sy) / ln
        w = (width + 2.4) / 2
        flap = [(ex - uy * w, ey + ux * w), (ex + ux * 4.5, ey + uy * 4.5),
                (ex + ux * 1.5 + uy * w * 0.2, ey + uy * 1.5 - ux * w * 0.2),
                (ex + ux * 3.5 + uy * w * 0.8, ey + uy * 3.5 - ux * w * 0.8), (ex + uy * w, ey - ux * w)]
        poly(s, flap, sleeve, shade=False, sw=s.sw * 0.55)


def draw_limbs(b):
    s, p = b.s, b.p
    big = p.get("heavy", False)
    ph, mv = b.phase, b.moving
    skin = p["skin"]
    shoe = p.get("shoes", "#6b5a78")
    if b.zombie:
        # feet shuffle; one drags and turns in
        stride = 8.0 if mv else 0.0
        foot(s, 2 + stride * math.sin(ph), -10, 8, 5.5, shoe, -6)
        foot(s, -1 - stride * 0.8 * math.sin(ph), 10, 8, 5.5, shoe, 14)
    else:
        stride = 14.0 if mv else 0.0
        frx, fry = (10.5, 7.5) if big else (8.5, 6.0)
        fy = 12.0 if big else 10.0
        foot(s, 2 + stride * math.sin(ph), -fy, frx, fry, shoe)
        foot(s, 2 - stride * math.sin(ph), fy, frx, fry, shoe)
    glove = p.get("gloves", skin)
    sleeve, frac = p["top"], p.get("sleeve", 0.5)
    if b.zombie:
        width = 9.0 if big else 7.5
        for side, lag in ((-1, 0.0), (1, 2.2)):
            reach = 33.5 + (2.6 * math.sin(ph + lag) if mv else 0.0)
            sx, sy = b.cx + 4, side * (b.ry - 6)
            hx_, hy_ = b.cx + reach, side * (b.ry - 11) + (1.5 * math.sin(ph * 2 + lag) if mv else 0.0)
            arm(s, sx, sy, hx_, hy_, skin, sleeve, frac, width, True)
            hand(s, hx_, hy_, 5.5 if big else 4.8, glove, True)
    else:
        width = 10.0 if big else 8.0
        swing = 13.0 if mv else 0.0
        for side in (-1, 1):
            reach = 5.0 - side * swing * math.sin(ph)
            sx, sy = b.cx + 1, side * (b.ry - 6)
            hx_, hy_ = b.cx + reach, side * (b.ry + (0.0 if big else 1.0))
            arm(s, sx, sy, hx_, hy_, skin, sleeve, frac if reach > 2 else 0.9 * frac, width, False)
            hand(s, hx_, hy_, 6.5 if big else 5.2, glove, False)


# -- torso and the things worn on it

def draw_torso(b):
    s, p = b.s, b.p
    col, style = p["top"], p.get("style", "round")
    cx, rx, ry = b.cx, b.rx, b.ry
    if style == "dress":  # the skirt flares out beneath the shoulders
        ellipse(s, cx - 3, 0, rx * 1.3, ry * 0.92, dark(col, 0.12))
        ellipse(s, cx, 0, rx, ry * 0.97, col)
    elif style == "boxy":
        rect(s, cx - rx, -ry, 2 * rx, 2 * ry, col, rx=rx * 0.75)
    else:
        ellipse(s, cx, 0, rx, ry, col)
    if p.get("trim"):
        ellipse(s, b.hx - 1, b.hy * 0.5, b.r + 3.5, b.r + 2.5, p["trim"], shade=False, sw=s.sw * 0.7)


def stripes(b, col, n=4):
    for i in range(n):
        x = b.cx - b.rx + (2 * b.rx) * (i + 0.5) / n
        h = chord(b.cx, b.rx, b.ry, x, 2.5)
        if h > 1:
            line(b.s, x, -h, x, h, col, 3.6, cap="butt")


def rips(b):
    """Torn cloth: jagged holes with skin showing through, placed where the head doesn't cover."""
    for side in (-1, 1):
        x = b.cx - 6 + b.rng.uniform(-3, 3)
        y = side * (b.ry * 0.62 + b.rng.uniform(-2, 2))
        tilt = b.rng.uniform(-30, 30)
        pts_ = []
        for i in range(9):
            px_, py_ = polar(0, 0, (1.0 if i % 2 == 0 else 0.5) * b.rng.uniform(0.7, 1.2), 40 * i)
            qx, qy = rot(px_ * 2.8, py_ * 5.5, tilt)
            pts_.append((x + qx, y + qy))
        poly(b.s, pts_, dark(b.p["skin"], 0.1), shade=False, sw=b.s.sw * 0.5)


def stains(b):
    for i in range(2):
        x = b.cx - 8 + b.rng.uniform(0, 5)
        y = (-1) ** i * b.rng.uniform(10, b.ry - 6)
        path(b.s, blob_d(x, y, 3.2, 7, b.rng, 0.35), "#6e2a2a", shade=False, ink=None, opacity=0.75)


def backpack(b, col, w=14.0, h=22.0, roll=None):
    s = b.s
    x = b.cx - b.rx - 1
    rect(s, x - w * 0.55, -h / 2, w, h, col, rx=4.5)
    rect(s, x - w * 0.55 - 2.5, -h * 0.32, w * 0.45, h * 0.64, dark(col, 0.15), rx=3, sw=s.sw * 0.7)
    for sy in (-1, 1):  # straps over the shoulders
        line(s, x + w * 0.2, sy * h * 0.3, b.cx + b.rx * 0.6, sy * (b.ry * 0.5), dark(col, 0.35), 3.2)
    if roll:
        rect(s, x - w * 0.7, -h * 0.62, 7, h * 1.24, roll, rx=3.5)
        for t in (-0.3, 0.3):
            line(s, x - w * 0.7, h * t, x - w * 0.7 + 7, h * t, dark(roll, 0.4), 1.6)


def scarf(b, col, long_tail=False):
    s = b.s
    ellipse(s, b.hx - 1, b.hy * 0.5, b.r + 3.2, b.r + 3.2, col, sw=s.sw * 0.8)
    sway = 3 * math.sin(b.phase * 2) if b.moving else 0
    ln = 26 if long_tail else 12
    path(s, "M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" % (
        num(b.hx - b.r), num(4), num(b.hx - b.r - ln * 0.5), num(6 + sway), num(b.hx - b.r - ln), num(10 + sway),
        num(b.hx - b.r - ln + 1), num(16 + sway), num(b.hx - b.r - ln * 0.5), num(12 + sway),
        num(b.hx - b.r + 2), num(10)), dark(col, 0.08), sw=s.sw * 0.8)


def sword(b):
    s = b.s
    x0, y0, x1, y1 = b.cx - b.rx - 6, b.ry * 0.75, b.cx + b.rx * 0.2, -b.ry * 0.95
    limb(s, x0, y0, x1, y1, "#cfd6de", 4.5)
    ux, uy = (x1 - x0), (y1 - y0)
    ln = math.hypot(ux, uy)
    ux, uy = ux / ln, uy / ln
    gx, gy = x0 + ux * 14, y0 + uy * 14
    limb(s, x0, y0, gx, gy, "#3a2a2a", 5)
    limb(s, gx - uy * 5, gy + ux * 5, gx + uy * 5, gy - ux * 5, "#d9a441", 3)


def necklace(b, col):
    stroke_path(b.s, arc_d(b.hx, b.hy * 0.5, b.r + 2.5, 30, 330), col, 2.6)


def parrot(b):
    s = b.s
    x, y = b.cx + 1, b.ry - 5
    poly(s, [(x - 4, y - 3), (x - 17, y - 1), (x - 17, y + 2), (x - 4, y + 3)], "#2f6fd6", shade=False)
    ellipse(s, x, y, 8, 5, "#e53935")
    ellipse(s, x + 1, y - 1, 4, 4.5, "#fbc02d", shade=False, ink=None)
    circle(s, x + 6, y, 3.6, "#e53935")
    poly(s, [(x + 9, y - 1.6), (x + 12.5, y), (x + 9, y + 1.6)], "#f5deb3", shade=False, sw=1.4)


def beard(b, col):
    path(b.s, "M%s %s Q%s %s %s %s Q%s %s %s %s Z" % (
        num(b.hx + 4), num(-b.r * 0.72), num(b.hx + b.r + 13), num(-6), num(b.hx + b.r + 10), num(0),
        num(b.hx + b.r + 13), num(6), num(b.hx + 4), num(b.r * 0.72)), col)


def cape(b, col):
    s = b.s
    sway = 2.5 * math.sin(b.phase) if b.moving else 0
    back = b.cx - b.rx - 7
    path(s, "M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" % (
        num(b.cx - 4), num(-b.ry * 0.8), num(back + 2), num(-b.ry * 0.9 + sway),
        num(back), num(-b.ry * 0.6 + sway), num(back), num(b.ry * 0.6 + sway),
        num(back + 2), num(b.ry * 0.9 + sway), num(b.cx - 4), num(b.ry * 0.8)), col)
    for t in (-0.35, 0.0, 0.35):
        line(s, b.cx - 6, t * b.ry, back + 2, t * b.ry * 1.1 + sway, dark(col, 0.25), 1.6)


def pauldrons(b, col):
    for sy in (-1, 1):
        y = sy * (b.ry - 6)
        path(b.s, scallop_d(b.cx + 1, y, 7.5, 6, 0.8), col)
        circle(b.s, b.cx + 1, y, 3.2, light(col, 0.4), shade=False, sw=b.s.sw * 0.5)


def pouches(b, col):
    for sy in (-1, 1):
        for i in range(2):
            rect(b.s, b.cx + 2 + i * 6 - 3, sy * (b.ry - 12) - 3.5, 5.5, 7, col, rx=1.5, sw=b.s.sw * 0.6)


def lifepack(b, col):
    s = b.s
    x = b.cx - b.rx - 2
    rect(s, x - 9, -b.ry * 0.7, 15, b.ry * 1.4, col, rx=5)
    for sy in (-1, 1):
        circle(s, x - 3, sy * b.ry * 0.38, 4.2, "#8fa3b8", sw=s.sw * 0.7)
    rect(s, x - 6, -3, 6, 6, "#ff8a1e", rx=1.5, shade=False, sw=s.sw * 0.5)


def studs(b):
    for sy in (-1, 1):
        for i in range(3):
            circle(b.s, b.cx - 6 + i * 5, sy * (b.ry - 5 - i * 0.8), 1.7, "#e6e6ee", shade=False, sw=1.0)


def hivis(b):
    for sy in (-1, 1):
        line(b.s, b.cx - b.rx + 3, sy * (b.ry - 9), b.cx + b.rx - 3, sy * (b.ry - 9), "#e8f56a", 4.2, cap="butt")


def buttons(b):
    for sy in (-1, 1):
        for i in range(2):
            circle(b.s, b.cx + b.rx - 4 - i * 5, sy * 9.5, 1.6, "#b8b8c0", shade=False, sw=0.9)


def shoulder_pads(b, col):
    for sy in (-1, 1):
        ellipse(b.s, b.cx + 1, sy * (b.ry - 4), 11, 8.5, col)
        line(b.s, b.cx - 6, sy * (b.ry - 4), b.cx + 8, sy * (b.ry - 4), "#ffffff", 2.2)


def wraps(b, col):
    for i in range(5):
        x = b.cx - b.rx + 3 + i * (2 * b.rx - 6) / 4
        h = chord(b.cx, b.rx, b.ry, x, 1.5)
        line(b.s, x - 2, -h, x + 2, h, dark(col, 0.18), 1.6)


def overall_straps(b, col):
    for sy in (-1, 1):
        line(b.s, b.cx - b.rx + 2, sy * 10, b.cx + b.rx - 2, sy * 10, col, 4.5, cap="butt")
        circle(b.s, b.cx + b.rx - 4, sy * 10, 1.6, "#e0c060", shade=False, sw=0.8)


def fur(b, col):
    path(b.s, scallop_d(b.hx - 1, b.hy * 0.5, b.r + 3.5, 12, 1.2), col)


def ballchain(b):
    s = b.s
    bx, by = b.cx - 26 + (2 * math.sin(b.phase) if b.moving else 0), 17
    x0, y0 = -1, 12
    for i in range(5):
        t = (i + 0.5) / 5
        ellipse(s, x0 + (bx - x0) * t, y0 + (by - y0) * t + 1.5 * math.sin(t * math.pi), 2.4, 1.7, "#9aa0a8",
                shade=False, sw=1.1)
    circle(s, bx, by, 7, "#3b3f47")


def dots(b, col):
    for i in range(6):
        x = b.cx - b.rx + 4 + b.rng.uniform(0, 2 * b.rx - 8)
        h = chord(b.cx, b.rx, b.ry, x, 4)
        y = b.rng.uniform(-h, h) if h > 0 else 0
        if abs(y) > b.r + 2:
            circle(b.s, x, y, 2.4, col, shade=False, sw=1.0)


def stitches(b):
    s = b.s
    stroke_path(s, "M%s %s Q%s %s %s %s" % (num(b.hx - 9), num(b.hy - 7), num(b.hx), num(b.hy - 2),
                                             num(b.hx + 7), num(b.hy + 6)), "#4a2f3a", 1.8)
    for t in range(4):
        x, y = b.hx - 7 + t * 4.5, b.hy - 6 + t * 3.6
        line(s, x - 1.8, y + 2.2, x + 1.8, y - 2.2, "#4a2f3a", 1.4)


TORSO_EXTRAS = {
    "stripes": lambda b, c: stripes(b, c),
    "rips": lambda b, c: rips(b),
    "stains": lambda b, c: stains(b),
    "backpack": lambda b, c: backpack(b, c),
    "bigpack": lambda b, c: backpack(b, c, 16, 26, roll="#4f7bd6"),
    "scarf": lambda b, c: scarf(b, c),
    "longscarf": lambda b, c: scarf(b, c, True),
    "sword": lambda b, c: sword(b),
    "necklace": lambda b, c: necklace(b, c),
    "parrot": lambda b, c: parrot(b),
    "cape": lambda b, c: cape(b, c),
    "pauldrons": lambda b, c: pauldrons(b, c),
    "pouches": lambda b, c: pouches(b, c),
    "lifepack": lambda b, c: lifepack(b, c),
    "studs": lambda b, c: studs(b),
    "hivis": lambda b, c: hivis(b),
    "buttons": lambda b, c: buttons(b),
    "pads": lambda b, c: shoulder_pads(b, c),
    "wraps": lambda b, c: wraps(b, c),
    "straps": lambda b, c: overall_straps(b, c),
    "fur": lambda b, c: fur(b, c),
    "ballchain": lambda b, c: ballchain(b),
    "dots": lambda b, c: dots(b, c),
}

def tie(b, col):
    sway = 1.5 * math.sin(b.phase * 2) if b.moving else 0
    x0 = b.hx + b.r - 4
    poly(b.s, [(x0, b.hy - 3), (x0 + 12, b.hy - 3.5 + sway), (x0 + 16, b.hy + sway), (x0 + 12, b.hy + 3.5 + sway),
               (x0, b.hy + 3)], col, sw=b.s.sw * 0.8)


HEAD_UNDER = {  # drawn before the head so the head overlaps them
    "beard": beard,
    "tie": tie,
}


# -- head, hair and headwear

def ponytail(b, col):
    sway = 4 * math.sin(b.phase) if b.moving else 0
    x0 = b.hx - b.r + 2
    path(b.s, "M%s %s Q%s %s %s %s Q%s %s %s %s Z" % (
        num(x0), num(b.hy - 5), num(x0 - 12), num(b.hy - 6 + sway), num(x0 - 17), num(b.hy + sway * 1.5),
        num(x0 - 12), num(b.hy + 6 + sway), num(x0), num(b.hy + 5)), col)
    ellipse(b.s, x0 - 1, b.hy, 2.5, 4.5, "#e53970", shade=False, sw=1.2)


def long_hair(b, col):
    path(b.s, blob_d(b.hx - 8, b.hy, b.r + 2.5, 9, random.Random(b.p["seed"] + 7), 0.12), col)


def stringy_hair(b, col):
    sway = 2.5 * math.sin(b.phase) if b.moving else 0
    for i, a in enumerate((125, 150, 175, 200, 225)):
        x0, y0 = polar(b.hx, b.hy, b.r - 3, a)
        x1, y1 = polar(b.hx - 4, b.hy, b.r + 15 + 3 * (i % 2), a)
        stroke_path(b.s, "M%s %s Q%s %s %s %s" % (num(x0), num(y0), num((x0 + x1) / 2 + sway), num((y0 + y1) / 2),
                                                   num(x1), num(y1 + sway)), INK, 7.5)
        stroke_path(b.s, "M%s %s Q%s %s %s %s" % (num(x0), num(y0), num((x0 + x1) / 2 + sway), num((y0 + y1) / 2),
                                                   num(x1), num(y1 + sway)), col, 4.2)


def cap_hair(b, col, theta=62, reach=0.25):
    path(b.s, hairline_d(b.hx, b.hy, b.r, theta, reach), col)


def short_hair(b, col):
    cap_hair(b, col, 66, 0.05)
    stroke_path(b.s, "M%s %s Q%s %s %s %s" % (num(b.hx + 3), num(b.hy - 3), num(b.hx - 3), num(b.hy - 5),
                                               num(b.hx - 10), num(b.hy - 3)), dark(col, 0.35), 1.6)


def messy_hair(b, col):
    rng = random.Random(b.p["seed"] + 3)
    pts_ = []
    for i in range(15):
        a = 70 + 220 * i / 14
        rr = b.r + (3.5 if i % 2 == 0 else 0.2) * rng.uniform(0.6, 1.2)
        pts_.append(polar(b.hx, b.hy, rr, a))
    pts_ += [(b.hx + 2, b.hy - 4), (b.hx + 5, b.hy), (b.hx + 2, b.hy + 5)]
    poly(b.s, pts_, col)


def mohawk(b, col):
    cap_hair(b, b.p["skin"] if b.zombie else dark(b.p["skin"], 0.15), 40, 0.6)
    pts_ = []
    n = 6
    for i in range(n + 1):
        x = b.hx + b.r - 1 - (2 * b.r + 8) * i / n
        pts_.append((x, b.hy - 3.2 + (0 if i % 2 else -2)))
    for i in range(n, -1, -1):
        x = b.hx + b.r - 1 - (2 * b.r + 8) * i / n
        pts_.append((x + (3 if i % 2 == 0 else 0), b.hy + 3.2 + (0 if i % 2 else 2)))
    poly(b.s, pts_, col)


def buns(b, col):
    cap_hair(b, col, 70, 0.15)
    for sy in (-1, 1):
        circle(b.s, b.hx - 4, b.hy + sy * 10.5, 6.2, col)
        stroke_path(b.s, arc_d(b.hx - 4, b.hy + sy * 10.5, 3, 200, 340), dark(col, 0.3), 1.4)


def bun(b, col):
    cap_hair(b, col, 72, 0.15)
    circle(b.s, b.hx - b.r + 1, b.hy, 6, col)


def afro(b, col):
    path(b.s, scallop_d(b.hx - 2, b.hy, b.r + 3, 11, 1.5), col)
    path(b.s, scallop_d(b.hx - 3, b.hy - 1, b.r - 4, 7, 1.0), light(col, 0.12), shade=False, ink=None)


def combover(b, col):
    path(b.s, hairline_d(b.hx, b.hy, b.r, 105, -0.2), col, shade=False)  # the fringe left at the back
    for i in range(3):
        x = b.hx - 5 + i * 4.5
        stroke_path(b.s, "M%s %s Q%s %s %s %s" % (num(x - 3), num(b.hy - b.r + 1.5), num(x + 4), num(b.hy),
                                                   num(x), num(b.hy + b.r - 1.5)), col, 2.2)


def stubble(b, col):
    path(b.s, hairline_d(b.hx, b.hy, b.r - 0.6, 55, 0.4), col, shade=False, ink=None, opacity=0.55)


HAIR = {
    "short": short_hair, "messy": messy_hair, "mohawk": mohawk, "buns": buns, "bun": bun, "afro": afro,
    "combover": combover, "stubble": stubble, "bald": lambda b, c: None,
    "long": lambda b, c: cap_hair(b, c, 78, 0.1), "stringy": lambda b, c: cap_hair(b, c, 80, 0.0),
    "ponytail": lambda b, c: cap_hair(b, c, 68, 0.2),
}
HAIR_UNDER = {"long": long_hair, "stringy": stringy_hair, "ponytail": ponytail}


def hat_cap(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    path(s, "M%s %s Q%s %s %s %s Z" % (num(hx + 2), num(hy - r * 0.85), num(hx + r + 15), num(hy),
                                       num(hx + 2), num(hy + r * 0.85)), dark(col, 0.15))
    circle(s, hx - 0.5, hy, r + 0.8, col)
    for a in (0, 60, 120, 180, 240, 300):
        x1, y1 = polar(hx - 0.5, hy, r - 1, a)
        line(s, hx - 0.5, hy, x1, y1, dark(col, 0.3), 1.2)
    circle(s, hx - 0.5, hy, 2.2, light(col, 0.3), shade=False, sw=1)


def hat_beanie(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    circle(s, hx - 0.5, hy, r + 1.2, col)
    for a in range(0, 360, 30):
        x0, y0 = polar(hx - 0.5, hy, 5, a)
        x1, y1 = polar(hx - 0.5, hy, r - 0.5, a)
        line(s, x0, y0, x1, y1, dark(col, 0.22), 1.4)
    path(s, scallop_d(hx - 0.5, hy, 4.2, 7, 0.8), "#f4f1ea")


def hat_safari(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    circle(s, hx, hy, r + 8.5, light(col, 0.1))
    circle(s, hx, hy, r - 0.5, col)
    stroke_path(s, arc_d(hx, hy, r - 0.5, 0, 359.9), dark(col, 0.45), 2.6)
    line(s, hx - 6, hy, hx + 6, hy, dark(col, 0.25), 1.5)


def hat_cowboy(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    ellipse(s, hx, hy, r + 11, r + 6.5, col)
    for sy in (-1, 1):  # the brim curls up at the sides
        ellipse(s, hx, hy + sy * (r + 3), r + 6, 3.2, light(col, 0.18), shade=False, sw=1.4)
    ellipse(s, hx - 0.5, hy, r - 0.5, r - 3.5, dark(col, 0.12))
    stroke_path(s, "M%s %s L%s %s" % (num(hx - r + 3), num(hy), num(hx + r - 3), num(hy)), dark(col, 0.4), 2)
    stroke_path(s, arc_d(hx - 0.5, hy, r - 3.5, 0, 359.9), "#c0392b", 1.6)


def hat_hood(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    ellipse(s, hx + r + 0.5, hy, 5, r * 0.72, "#241c24", shade=False)  # the face opening, in shadow
    circle(s, hx - 1.5, hy, r + 3.5, col)
    stroke_path(s, "M%s %s Q%s %s %s %s" % (num(hx - r - 2), num(hy), num(hx), num(hy - 1),
                                             num(hx + r), num(hy)), dark(col, 0.3), 1.6)
    for sy in (-1, 1):
        line(s, hx + r - 3, hy + sy * 6, hx + r + 5, hy + sy * 8, "#f0f0f0", 1.8)


def hat_bandana(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    sway = 2.5 * math.sin(b.phase) if b.moving else 0
    for sy in (-1, 1):
        poly(s, [(hx - r + 1, hy + sy * 1.5), (hx - r - 11, hy + sy * 6 + sway), (hx - r - 8, hy + sy * 0.5 + sway)],
             col, shade=False, sw=s.sw * 0.7)
    path(s, hairline_d(hx, hy, r + 0.5, 52, 0.5), col)
    for a, d in ((120, 7), (180, 9), (240, 7), (200, 3), (150, 4)):
        x, y = polar(hx, hy, d, a)
        circle(s, x, y, 1.5, "#ffffff", shade=False, ink=None)
    circle(s, hx - r, hy, 3.2, dark(col, 0.12), sw=s.sw * 0.6)


def hat_wizard(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    circle(s, hx, hy, r + 5.5, col)
    for i, (rr, off) in enumerate(((r - 0.5, 0), (r * 0.66, -2.5), (r * 0.36, -5))):
        circle(s, hx + off, hy, rr, light(col, 0.1 + 0.1 * i), shade=i == 0, sw=s.sw * 0.7)
    circle(s, hx - 8, hy + 0.5, 2.4, light(col, 0.45), shade=False, sw=1)
    for a in (35, 150, 265):
        x, y = polar(hx, hy, r + 2.5, a)
        poly(s, star_pts(x, y, 2.8, 1.2, 5), "#ffd54a", shade=False, sw=0.9)


def hat_aviator(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    for sy in (-1, 1):
        ellipse(s, hx - 2, hy + sy * (r + 0.5), 6, 4, dark(col, 0.1), sw=s.sw * 0.8)
    path(s, hairline_d(hx, hy, r + 0.6, 42, 0.55), col)
    line(s, hx + r * 0.55, hy - r, hx + r * 0.55, hy + r, "#3a2a20", 2.4)
    for sy in (-1, 1):
        circle(s, hx + r * 0.55, hy + sy * 5.2, 4.4, "#c7d3d9", sw=s.sw * 0.7)
        circle(s, hx + r * 0.55, hy + sy * 5.2, 2.6, "#6fc3e8", shade=False, ink=None)


def hat_headband(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    sway = 3 * math.sin(b.phase * 2) if b.moving else 0
    for sy, ln in ((-1, 15), (1, 12)):
        x0, y0 = hx - r + 1, hy + sy * 1.5
        stroke_path(s, "M%s %s Q%s %s %s %s" % (num(x0), num(y0), num(x0 - ln * 0.6), num(y0 + sy * 2 + sway),
                                                 num(x0 - ln), num(y0 + sy * 5 + sway)), INK, 6.2)
        stroke_path(s, "M%s %s Q%s %s %s %s" % (num(x0), num(y0), num(x0 - ln * 0.6), num(y0 + sy * 2 + sway),
                                                 num(x0 - ln), num(y0 + sy * 5 + sway)), col, 3.4)
    stroke_path(s, arc_d(hx, hy, r - 0.4, 0, 359.9), INK, 6.5)
    stroke_path(s, arc_d(hx, hy, r - 0.4, 0, 359.9), col, 3.6)


def hat_headphones(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    limb(s, hx - 1, hy - r, hx - 1, hy + r, col, 3.8)
    for sy in (-1, 1):
        rect(s, hx - 6, hy + sy * (r + 1.5) - 4, 10, 8, col, rx=3)
        rect(s, hx - 4, hy + sy * (r + 1.5) - 2, 6, 4, "#39e6d8", rx=1.5, shade=False, ink=None)


def hat_knight(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    rect(s, hx - r - 1.5, hy - r - 1, 2 * r + 4, 2 * r + 2, col, rx=r * 0.85)
    rect(s, hx + r - 3.5, hy - r * 0.6, 3.2, r * 1.2, "#1c1c24", rx=1.2, shade=False, ink=None)
    for i in range(5):  # plume along the crest
        x = hx + r - 5 - i * 6.2
        ellipse(s, x, hy, 4.6, 3.6 + (i % 2) * 0.8, "#d32f2f", sw=s.sw * 0.6)


def hat_army(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    circle(s, hx - 0.5, hy, r + 3.5, col)
    rng = random.Random(b.p["seed"] + 11)
    for _ in range(4):
        a, d = rng.uniform(0, 360), rng.uniform(3, r - 2)
        x, y = polar(hx - 0.5, hy, d, a)
        path(s, blob_d(x, y, 2.8, 6, rng, 0.3), dark(col, 0.3), shade=False, ink=None)
    for t in (-6, 0, 6):
        line(s, hx - 0.5 + t, hy - r - 1, hx - 0.5 + t, hy + r + 1, dark(col, 0.45), 0.9)
        line(s, hx - r - 1, hy + t, hx + r, hy + t, dark(col, 0.45), 0.9)


def hat_space(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    circle(s, hx, hy, r + 5, col)
    path(s, "%s Q%s %s %s %s Z" % (arc_d(hx, hy, r + 3.2, -62, 62), num(hx + r - 3), num(hy),
                                  *[num(v) for v in polar(hx, hy, r + 3.2, -62)]),
         "#f0a52a", sw=s.sw * 0.7)
    stroke_path(s, arc_d(hx - 1, hy, r - 1, 190, 250), "#ffffff", 2.6, opacity=0.9)


def hat_hardhat(b, col, lamp=False):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    ellipse(s, hx + 1.5, hy, r + 5.5, r + 3.5, dark(col, 0.1))
    circle(s, hx, hy, r + 0.5, col)
    line(s, hx - r + 1, hy, hx + r - 1, hy, light(col, 0.35), 3.2)
    for sy in (-1, 1):
        stroke_path(s, "M%s %s Q%s %s %s %s" % (num(hx - r + 4), num(hy + sy * 6), num(hx), num(hy + sy * 8),
                                                 num(hx + r - 4), num(hy + sy * 6)), dark(col, 0.3), 1.3)
    if lamp:
        beam = s.linear([(0, "#fff59d", 0.7), (1, "#fff59d", 0)], 0, 0, 1, 0)
        s.el("polygon", points=pts([(hx + r + 4, hy - 4), (41, hy - 14), (41, hy + 14), (hx + r + 4, hy + 4)]),
             fill=beam)
        rect(s, hx + r - 1, hy - 4.5, 6, 9, "#3a3a40", rx=2)
        rect(s, hx + r + 2.5, hy - 3, 2.5, 6, "#fff176", rx=1, shade=False, ink=None)


def hat_chef(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    path(s, scallop_d(hx - 1.5, hy, r + 2.5, 8, 1.9, start=10), col)
    for a in range(10, 370, 45):
        x1, y1 = polar(hx - 1.5, hy, r + 1, a)
        x0, y0 = polar(hx - 1.5, hy, 4, a)
        line(s, x0, y0, x1, y1, "#c9ccd4", 1.4)
    circle(s, hx - 1.5, hy, 4.2, light(col, 0.5), sw=1.2)


def hat_football(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    for off in (3.5, 6.5):  # face mask bars
        stroke_path(s, arc_d(hx, hy, r + off, -55, 55), INK, 3.6)
        stroke_path(s, arc_d(hx, hy, r + off, -55, 55), "#d5d8dc", 1.8)
    circle(s, hx - 1, hy, r + 3.2, col)
    line(s, hx - r - 2, hy, hx + r + 1, hy, "#ffffff", 4.2, cap="butt")
    line(s, hx - r - 2, hy, hx + r + 1, hy, dark(col, 0.5), 1.2, cap="butt")
    for sy in (-1, 1):
        circle(s, hx - 1, hy + sy * (r + 1), 2, "#2a2a2a", shade=False, ink=None)


def hat_bandage(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    path(s, hairline_d(hx, hy, r, 48, 0.5), col)
    for i, a in enumerate((-25, 10, 40, 70)):
        dx, dy = polar(0, 0, r, 90 + a)
        line(s, hx - dx * 0.95, hy - dy * 0.95, hx + dx * 0.95, hy + dy * 0.95, dark(col, 0.2), 1.4)
    sway = 2 * math.sin(b.phase) if b.moving else 0
    poly(s, [(hx - r + 2, hy + 3), (hx - r - 9, hy + 8 + sway), (hx - r - 8, hy + 11 + sway), (hx - r + 3, hy + 7)],
         col, shade=False, sw=s.sw * 0.6)
    circle(s, hx + r * 0.45, hy - 5.5, 2.4, "#1a1414", shade=False, ink=None)  # a gap showing one eye socket


def hat_police(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    path(s, "M%s %s Q%s %s %s %s Z" % (num(hx + 4), num(hy - r * 0.8), num(hx + r + 10), num(hy),
                                       num(hx + 4), num(hy + r * 0.8)), "#15151c")
    circle(s, hx - 1, hy, r + 3.5, col)
    circle(s, hx - 1, hy, r - 1.5, light(col, 0.08), shade=False, sw=1.2)
    poly(s, star_pts(hx + r - 1.5, hy, 3.4, 1.5, 5, start=0), "#f2c14e", shade=False, sw=1)


def hat_nurse(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    bun(b, b.p["hair"])
    rect(s, hx - 2, hy - 7, 11, 14, col, rx=2.5)
    rect(s, hx + 1.8, hy - 4, 3.4, 8, "#e53935", shade=False, ink=None)
    rect(s, hx - 0.5, hy - 1.7, 8, 3.4, "#e53935", shade=False, ink=None)


def hat_straw(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    rng = random.Random(b.p["seed"] + 5)
    rim = [polar(hx, hy, (r + 10) * (1 + (0.07 if i % 3 == 0 else 0) * rng.uniform(-1, 1) - (0.1 if i % 5 == 0 else 0)),
                 360 * i / 22) for i in range(22)]
    poly(s, rim, col)
    for rr in (r + 2, r + 6):
        dashed_arc(s, hx, hy, rr, 0, 360, 24, dark(col, 0.22), 1.1)
    path(s, blob_d(hx + 3, hy + r + 6, 2.2, 6, rng, 0.3), "#6b4b2a", shade=False, sw=1)  # a hole in the brim
    circle(s, hx - 0.5, hy, r - 1.5, light(col, 0.08))
    stroke_path(s, arc_d(hx - 0.5, hy, r - 1.5, 0, 359.9), "#b23a3a", 2.4)


def hat_viking(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    for sy in (-1, 1):
        path(s, "M%s %s Q%s %s %s %s Q%s %s %s %s Z" % (
            num(hx - 5), num(hy + sy * (r - 2)), num(hx - 6), num(hy + sy * (r + 12)), num(hx + 8), num(hy + sy * (r + 15)),
            num(hx + 1), num(hy + sy * (r + 6)), num(hx + 5), num(hy + sy * (r - 2))), "#f3ead2")
    circle(s, hx - 0.5, hy, r + 1.5, col)
    line(s, hx - r, hy, hx + r, hy, dark(col, 0.3), 3.4, cap="butt")
    line(s, hx - 0.5, hy - r, hx - 0.5, hy + r, dark(col, 0.3), 3.4, cap="butt")
    for a in (45, 135, 225, 315):
        x, y = polar(hx - 0.5, hy, r - 3, a)
        circle(s, x, y, 1.3, light(col, 0.5), shade=False, ink=None)


def hat_party(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    cx = hx - 1
    cols = [col, "#ffffff"]
    n = 8
    for i in range(n):
        a0, a1 = 360 * i / n, 360 * (i + 1) / n
        x0, y0 = polar(cx, hy, r - 0.5, a0)
        x1, y1 = polar(cx, hy, r - 0.5, a1)
        s.el("path", d="M%s %s L%s %s A%s %s 0 0 1 %s %s Z" % (num(cx - 2), num(hy), num(x0), num(y0), num(r - 0.5),
                                                               num(r - 0.5), num(x1), num(y1)), fill=cols[i % 2])
    stroke_path(s, arc_d(cx, hy, r - 0.5, 0, 359.9), INK, s.sw)
    path(s, scallop_d(cx - 2, hy, 3.2, 6, 0.9), "#ffd23f")


def brain(b, col):
    s, hx, hy, r = b.s, b.hx, b.hy, b.r
    path(s, blob_d(hx - 3, hy - 2, r * 0.62, 9, random.Random(b.p["seed"] + 2), 0.1), col, sw=s.sw * 0.8)
    for dy in (-5, 0, 4):
        stroke_path(s, "M%s %s q2 -2.5 4 0 t4 0 t4 0" % (num(hx - 10), num(hy - 2 + dy)), dark(col, 0.3), 1.2)
    line(s, hx - 3, hy - 2 - r * 0.6, hx - 3, hy - 2 + r * 0.6, dark(col, 0.35), 1.2)


HATS = {
    "cap": hat_cap, "beanie": hat_beanie, "safari": hat_safari, "cowboy": hat_cowboy, "hood": hat_hood,
    "bandana": hat_bandana, "wizard": hat_wizard, "aviator": hat_aviator, "headband": hat_headband,
    "headphones": hat_headphones, "knight": hat_knight, "army": hat_army, "space": hat_space,
    "hardhat": hat_hardhat, "miner": lambda b, c: hat_hardhat(b, c, lamp=True), "chef": hat_chef,
    "football": hat_football, "bandage": hat_bandage, "police": hat_police, "nurse": hat_nurse,
    "straw": hat_straw, "viking": hat_viking, "party": hat_party, "brain": brain,
    "stitches": lambda b, c: stitches(b),
}


def draw_head(b):
    s, p = b.s, b.p
    skin, hx, hy, r = p["skin"], b.hx, b.hy, b.r
    if p["hair_style"] in HAIR_UNDER:
        HAIR_UNDER[p["hair_style"]](b, p["hair"])
    for name, col in p.get("extras", []):
        if name in HEAD_UNDER:
            HEAD_UNDER[name](b, col)
    for sy in (-1, 1):
        circle(s, hx, hy + sy * r, 3.4, dark(skin, 0.05), sw=s.sw * 0.8)  # ears
    ellipse(s, hx + r - 0.5, hy, 4.2, 3.2, skin, shade=False, sw=s.sw * 0.8)  # nose: tells where the face is
    circle(s, hx, hy, r, skin)
    HAIR[p["hair_style"]](b, p.get("hair", "#000000"))
    if p.get("hat"):
        HATS[p["hat"]](b, p.get("hat_col", "#ffffff"))


def draw_character(s, p, zombie, frame):
    b = Body(s, p, zombie, frame)
    circle(s, 0, 0, 29, "#000000", shade=False, ink=None, opacity=0.15)
    draw_limbs(b)
    s.open(transform="rotate(%s)" % num(b.twist))
    draw_torso(b)
    for name, col in p.get("extras", []):
        if name in TORSO_EXTRAS:
            TORSO_EXTRAS[name](b, col)
    draw_head(b)
    s.close()


def skin(seed, skin_, hair_style, top, hair="#000000", hat=None, hat_col=None, extras=(), **kw):
    d = dict(seed=seed, skin=skin_, hair_style=hair_style, top=top, hair=hair, hat=hat, hat_col=hat_col,
             extras=list(extras))
    d.update(kw)
    return d


# Per-skin tables: every skin differs in silhouette (headwear, hair or gear), not just colour.
PLAYER_SKINS = [
    skin(100, "#f1c27d", "short", "#3f7fd9", "#6b4226", shoes="#39324a"),
    skin(101, "#e8b48a", "short", "#f2c230", "#2b1d14", "cap", "#d63a3a", [("backpack", "#3366cc")]),
    skin(102, "#c68642", "ponytail", "#8e4fd1", "#2b1a12", sleeve=0.2, shoes="#e04f86"),
    skin(103, "#e0ac69", "short", "#2c6e8f", "#4a3020", "beanie", "#f28a1a", [("scarf", "#d23b3b")],
         sleeve=0.9),
    skin(104, "#f3d0b0", "short", "#a0765a", "#7a4a22", "safari", "#d8c08a", [("bigpack", "#c8612e")],
         shoes="#5a3e2a"),
    skin(105, "#8d5524", "short", "#8a8f9c", "#1a1a1a", "hood", "#8a8f9c", sleeve=0.95),
    skin(106, "#f1c27d", "short", "#efe6d2", "#6b4226", "cowboy", "#8b5a2b", [("scarf", "#c0392b")],
         trim=None, shoes="#6a3e1e"),
    skin(107, "#f5d6c6", "mohawk", "#2a2a30", "#ff3fa4", extras=[("studs", None)], sleeve=0.9, shoes="#151518"),
    skin(108, "#e0ac69", "short", "#2b2f4a", "#111111", "headband", "#e53935", [("sword", None)], sleeve=0.9,
         shoes="#1b1d2e"),
    skin(109, "#f7d7b5", "buns", "#f27ab8", "#e0b040", style="dress", sleeve=0.0, shoes="#ffffff"),
    skin(110, "#8d5524", "bald", "#f0f0f0", extras=[("necklace", "#f2c14e")], hat="headphones",
         hat_col="#30303a", sleeve=0.4),
    skin(111, "#6f4226", "afro", "#f07a2a", "#2a1a10", sleeve=0.5, shoes="#ffffff"),
    skin(112, "#d9a066", "short", "#f4f4f4", "#3a2010", "bandana", "#c62828",
         [("stripes", "#1f2f5a"), ("parrot", None)]),
    skin(113, "#f3d0b0", "long", "#2d3f8f", "#eeeeee", extras=[("beard", "#eeeeee")], hat="wizard", hat_col="#4b2d8f",
         style="dress", sleeve=0.95, shoes="#3a2a5a"),
    skin(114, "#e8b48a", "short", "#7a4b2a", "#3a2a1a", "aviator", "#8a5a32", [("longscarf", "#f4f4f4")],
         trim="#efe3c8", sleeve=0.95),
    skin(115, "#f1c27d", "bald", "#b8bec8", hat="knight", hat_col="#c4cad3", style="boxy", heavy=True,
         extras=[("cape", "#b71c1c"), ("pauldrons", "#d5dae1")], gloves="#9aa2ad", shoes="#8a929d", sleeve=1.0),
    skin(116, "#c68642", "bald", "#8d7a55", hat="army", hat_col="#9c8a5c", style="boxy", heavy=True,
         extras=[("backpack", "#6d5f3f"), ("pouches", "#6d5f3f")], gloves="#3a3228", shoes="#2e2822", sleeve=0.9),
    skin(117, "#f3d0b0", "bald", "#e9edf2", hat="space", hat_col="#f4f6f8", style="boxy", heavy=True,
         extras=[("lifepack", "#cfd6de")], gloves="#f4f6f8", shoes="#9aa3ad", sleeve=1.0),
]

ZOMBIE_SKINS = [
    skin(200, "#9dbb7a", "messy", "#5a7fb5", "#3d2b1f", extras=[("rips", None), ("stains", None)], sleeve=0.45),
    skin(201, "#8aa88f", "bald", "#7d7d85", hat="hardhat", hat_col="#f5c518",
         extras=[("hivis", "#ff7a1a")], sleeve=0.35),
    skin(202, "#a3a8a0", "bald", "#eeeeee", hat="chef", hat_col="#f7f7f7", extras=[("buttons", None), ("stains", None)],
         sleeve=0.8),
    skin(203, "#b0b98a", "bald", "#c0392b", hat="football", hat_col="#c0392b", extras=[("pads", "#c0392b")],
         sleeve=0.3),
    skin(204, "#d8cfb0", "bald", "#d8cfb0", hat="bandage", hat_col="#e9e1c6", extras=[("wraps", "#e9e1c6")],
         sleeve=1.0, shoes="#b8ad8c"),
    skin(205, "#8fa7a2", "bald", "#a8d0e6", hat="brain", hat_col="#e58fa8", style="dress",
         extras=[("stains", None)], sleeve=0.25),
    skin(206, "#a89fb0", "stringy", "#8b2252", "#1a1a1a", style="dress", extras=[("rips", None)], sleeve=0.0),
    skin(207, "#a3a8a0", "combover", "#4a4f5a", "#6a5a48", style="boxy",
         extras=[("rips", None), ("tie", "#c62828")], sleeve=0.9),
    skin(208, "#9dbb7a", "bald", "#2a4a7f", hat="police", hat_col="#1f3a6b", extras=[("stains", None)], sleeve=0.5),
    skin(209, "#b0b98a", "bun", "#f3a6c4", "#6b4226", hat="nurse", hat_col="#ffffff", sleeve=0.3),
    skin(210, "#8aa88f", "mohawk", "#26262c", "#2fa3ff", extras=[("studs", None), ("rips", None)], sleeve=0.9),
    skin(211, "#a3b07a", "bald", "#c0392b", hat="straw", hat_col="#e3c46a", extras=[("straps", "#3d6fb0")],
         sleeve=0.5),
    skin(212, "#8fa7a2", "bald", "#6e4a2e", hat="viking", hat_col="#9aa0a8",
         extras=[("beard", "#d9772b"), ("fur", "#8a6a48")], sleeve=0.3),
    skin(213, "#a89fb0", "stubble", "#f4f4f4", "#3a3a3a", extras=[("stripes", "#222226"), ("ballchain", None)],
         sleeve=0.5),
    skin(214, "#9dbb7a", "bald", "#b23a3a", hat="hood", hat_col="#b23a3a", extras=[("rips", None)], sleeve=0.95),
    skin(215, "#b0b98a", "bald", "#ffd23f", hat="party", hat_col="#e040fb", extras=[("dots", "#ff5a5a")], sleeve=0.45),
    skin(216, "#8aa88f", "bald", "#7a5a3a", hat="miner", hat_col="#ff9f1a", extras=[("straps", "#5a4030")],
         sleeve=0.4),
    skin(217, "#94a86e", "bald", "#9a9a9a", hat="stitches", heavy=True, extras=[("rips", None)], sleeve=0.0),
]


# ---------------------------------------------------------------- field
# Field sprites use 100 viewBox units per world unit, centred on the origin.
# Colliders are written in world units with +y up, so SVG y is negated.

TILE_W, TILE_H = 7.2, 4.8
GRASS = "#5b9a3e"
LEAF = "#3f8a34"


OBSTACLE_SW = 3.2  # a touch heavier than the characters' outline: obstacles are bigger


def wrapped(x, y, reach, w, h):
    """Every copy of a point, shifted by the tile size, whose reach overlaps the tile."""
    for dx in (-w, 0.0, w):
        for dy in (-h, 0.0, h):
            if -reach < x + dx < w + reach and -reach < y + dy < h + reach:
                yield x + dx, y + dy


# multipliers of the field's colours: late afternoon, sunset, twilight, dusk
GROUND_LIGHTS = ((1.0, 0.94, 0.8), (0.92, 0.8, 0.72), (0.72, 0.66, 0.78), (0.52, 0.52, 0.76))


class Relit:
    """An SVG with every colour multiplied by a light."""

    def __init__(self, svg, light):
        self.svg, self.light, self.px = svg, light, svg.px

    def text(self):
        def relight(m):
            return hexc([v * f for v, f in zip(rgb(m.group(0)), self.light)])
        return re.sub(r"#[0-9a-fA-F]{6}\b", relight, self.svg.text())


def add_lit(sheet, name, folder, s, size):
    """A field sprite and the same drawing as the light falls ("NAME_dusk_1" to "_4"): the run
    swaps them in as time goes by, which costs nothing to draw, where a tint or an overlay over
    the whole screen would. The ground and everything lying on it take the light; the characters
    and coins keep their colours, to stay readable."""
    sheet.add(name, folder, s, size)
    for k, lit in enumerate(GROUND_LIGHTS, 1):
        sheet.add("%s_dusk_%d" % (name, k), folder, Relit(s, lit), size)


def gen_ground(sheet):
    w, h = world_px(TILE_W), world_px(TILE_H)
    s = Svg(w, h, (0, 0, w, h), 0)
    rng = random.Random(7001)
    # The base reaches past the edges: a raster size that does not scale the tile exactly leaves
    # its last row or column partly covered, and a joined tile must be opaque to its very edge.
    bleed = 8.0
    s.el("rect", x=-bleed, y=-bleed, width=w + 2 * bleed, height=h + 2 * bleed, fill=GRASS)
    patches = [(light(GRASS, 0.12), 0.45), (dark(GRASS, 0.12), 0.4), (mix(GRASS, "#8da83c", 0.35), 0.35)]
    for i in range(26):
        col, op = patches[i % 3]
        x, y, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(35, 105)
        # stacked faint layers of differing shape fake a soft edge
        layers = [(k, rng.uniform(-0.15, 0.15) * r, rng.uniform(-0.15, 0.15) * r, rng.randrange(1 << 30))
                  for k in (1.0, 0.75, 0.5)]
        for px_, py_ in wrapped(x, y, r * 1.5, w, h):
            for k, ox, oy, seed in layers:
                path(s, blob_d(px_ + ox, py_ + oy, r * k, 9, random.Random(seed), 0.35), col, shade=False,
                     ink=None, opacity=op * 0.4)
    blades = [dark(GRASS, 0.22), dark(GRASS, 0.12), light(GRASS, 0.18), light(GRASS, 0.3)]
    for i in range(420):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        ln, lean = rng.uniform(7, 15), rng.uniform(-0.5, 0.5)
        col = blades[i % 4]
        n = 1 if i % 3 else 3  # mostly single blades, some small tufts
        spec = [(rng.uniform(-3, 3), ln * rng.uniform(0.7, 1.1), lean + rng.uniform(-0.5, 0.5)) for _ in range(n)]
        for px_, py_ in wrapped(x, y, 20, w, h):
            for ox, l_, le in spec:
                stroke_path(s, "M%s %s q%s %s %s %s" % (num(px_ + ox), num(py_), num(le * l_ * 0.2), num(-l_ * 0.6),
                                                         num(le * l_), num(-l_)), col, 2.2)
    petals = ["#ffffff", "#ffe066", "#f7a1c4", "#cdb4ff"]
    for i in range(14):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        col = petals[i % 4]
        for px_, py_ in wrapped(x, y, 12, w, h):
            tiny_flower(s, px_, py_, 4.2, col)
    add_lit(sheet, "ground_tile", "field", s, (TILE_W, TILE_H))


def tiny_flower(s, x, y, r, col, sw=0.8):
    for a in range(0, 360, 72):
        px_, py_ = polar(x, y, r * 0.75, a - 90)
        circle(s, px_, py_, r * 0.55, col, shade=False, ink=dark(col, 0.45), sw=sw)
    circle(s, x, y, r * 0.4, "#f4b41a", shade=False, ink=None)


# -- obstacles: each returns its colliders (world units, +y up)

def circle_collider(r, x=0.0, y=0.0):
    return {"circle": {"center": [round(x, 3), round(y, 3)], "radius": round(r, 3)}}


def box_collider(w, h, angle=0.0):
    return {"box": {"center": [0, 0], "size": [round(w, 3), round(h, 3)], "angle": angle}}


def poly_collider(points_up):
    return {"polygon": {"points": [[round(x, 3), round(y, 3)] for x, y in points_up]}}


def soft_shadow(s, rx, ry, x=0.0, y=0.0):
    s.el("ellipse", cx=float(x), cy=float(y), rx=float(rx), ry=float(ry),
         fill=s.radial([(0, "#000000", 0.3), (0.7, "#000000", 0.22), (1, "#000000", 0)]))


def draw_tree(s, rng):
    soft_shadow(s, 74, 74, 4, 4)
    path(s, scallop_d(0, 0, 56, 11, 3.5, start=rng.uniform(0, 30)), dark(LEAF, 0.2))
    for i in range(6):  # leaf clumps give the canopy volume
        a = 60 * i + rng.uniform(-15, 15)
        x, y = polar(0, 0, 27, a)
        path(s, scallop_d(x, y, 19, 7, 2.2, start=rng.uniform(0, 50)), LEAF, sw=s.sw * 0.5)
    path(s, scallop_d(-3, -3, 22, 8, 2.2), light(LEAF, 0.12), sw=s.sw * 0.5)
    for i in range(9):
        x, y = polar(0, 0, rng.uniform(10, 45), rng.uniform(0, 360))
        ellipse(s, x, y, 4.5, 2.6, light(LEAF, 0.35), shade=False, ink=None, opacity=0.8,
                transform="rotate(%s %s %s)" % (num(rng.uniform(0, 180)), num(x), num(y)))
    return [circle_collider(0.6)]


def draw_pine(s, rng):
    soft_shadow(s, 58, 58, 3, 3)
    col = "#2f6e3b"
    for k, (r_out, r_in, n) in enumerate(((53, 42, 14), (40, 30, 11), (26, 18, 8))):
        poly(s, star_pts(0, 0, r_out, r_in, n, start=k * 13.0), light(col, 0.12 * k),
             sw=s.sw if k == 0 else s.sw * 0.55)
        for i in range(n):  # branch ribs
            x0, y0 = polar(0, 0, r_in * 0.45, 360.0 * i / n + k * 13.0 - 90)
            x1, y1 = polar(0, 0, r_out * 0.85, 360.0 * i / n + k * 13.0 - 90)
            line(s, x0, y0, x1, y1, dark(col, 0.25), 1.4)
    circle(s, 0, 0, 5, "#7a5230", shade=False, sw=s.sw * 0.5)
    return [circle_collider(0.45)]


ROCK_SHAPE = [(0.48, 0.05), (0.34, 0.34), (-0.05, 0.40), (-0.38, 0.26), (-0.50, -0.06), (-0.30, -0.36),
              (0.10, -0.40), (0.40, -0.24)]


def draw_rock(s, rng):
    svg_pts = [(x * 100, -y * 100) for x, y in ROCK_SHAPE]
    soft_shadow(s, 56, 48, 3, 3)
    col = "#8f939a"
    poly(s, svg_pts, col)
    top = [(x * 0.55 - 6, y * 0.55 - 6) for x, y in svg_pts]
    poly(s, top, light(col, 0.2), shade=False, ink=None)
    for a, b_ in ((0, 1), (3, 4)):  # facet edges from the top face down to the rim
        line(s, top[a][0], top[a][1], svg_pts[a][0], svg_pts[a][1], dark(col, 0.25), 1.6)
        line(s, top[b_][0], top[b_][1], svg_pts[b_][0], svg_pts[b_][1], dark(col, 0.25), 1.6)
    stroke_path(s, "M%s %s l8 6 l-3 9 l7 7" % (num(top[5][0] + 6), num(top[5][1] + 4)), dark(col, 0.35), 1.6)
    return [poly_collider(ROCK_SHAPE)]


def draw_car(s, rng):
    w, h = 180.0, 90.0
    body = "#d8453b"
    soft_shadow(s, 100, 54, 3, 3)
    for sx in (-1, 1):  # wheels peek out under the body
        for sy in (-1, 1):
            rect(s, sx * 52 - 13, sy * 40 - 6, 26, 12, "#26232a", rx=4, shade=False)
    rect(s, -w / 2, -h / 2 + 4, w, h - 8, body, rx=26)
    for sy in (-1, 1):
        ellipse(s, 28, sy * 43, 5, 4, dark(body, 0.2), shade=False)  # mirrors
    glass = s.linear([(0, "#9fd3ec"), (1, "#4f7fa8")], 0, 0, 1, 0)
    s.el("path", d="M30 -33 L52 -28 Q58 0 52 28 L30 33 Q34 0 30 -33 Z", fill=glass, stroke=INK,
         stroke_width=s.sw * 0.7, stroke_linejoin="round")
    s.el("path", d="M-38 -31 L-52 -27 Q-57 0 -52 27 L-38 31 Q-41 0 -38 -31 Z", fill=glass, stroke=INK,
         stroke_width=s.sw * 0.7, stroke_linejoin="round")
    rect(s, -38, -32, 68, 64, light(body, 0.12), rx=12, sw=s.sw * 0.7)
    line(s, 6, -26, 6, 26, light(body, 0.35), 2.0)
    for sy in (-1, 1):
        ellipse(s, 85, sy * 28, 3.2, 7, "#fff3b0", shade=False, sw=1.2)
        rect(s, -90, sy * 28 - 6, 4, 12, "#ff6b5a", rx=1.5, shade=False, sw=1.0)
    return [box_collider(1.8, 0.9)]


def draw_barrel(s, rng):
    soft_shadow(s, 36, 36, 2, 2)
    col = "#2f6fb3"
    circle(s, 0, 0, 30, col)
    for r in (24, 17):
        stroke_path(s, arc_d(0, 0, r, 0, 359.9), dark(col, 0.3), 2.0)
    circle(s, 9, -8, 4, "#c9ced6", shade=False, sw=1.2)
    circle(s, -10, 9, 2.6, "#1e1a24", shade=False, ink=None)
    return [circle_collider(0.3)]


def draw_fence(s, rng):
    wood = "#a8743f"
    soft_shadow(s, 84, 16, 2, 2)
    for y in (-5.5, 5.5):
        rect(s, -80, y - 4, 160, 8, wood, rx=2.5, sw=s.sw * 0.8)
        for x in (-50, 12, 44):
            line(s, x, y - 1.5, x + 12, y + 0.5, dark(wood, 0.3), 1.0)
    for x in (-74, 0, 74):
        rect(s, x - 8, -9, 16, 18, dark(wood, 0.12), rx=2.5)
        circle(s, x, 0, 3, dark(wood, 0.35), shade=False, ink=None)
    return [box_collider(1.6, 0.18)]


def draw_crate(s, rng):
    wood = "#c08a4a"
    soft_shadow(s, 46, 46, 2, 2)
    rect(s, -40, -40, 80, 80, wood, rx=4)
    rect(s, -32, -32, 64, 64, dark(wood, 0.08), shade=False, sw=s.sw * 0.6)
    for y in (-16, 0, 16):
        line(s, -32, y, 32, y, dark(wood, 0.3), 1.4)
    limb(s, -28, 28, 28, -28, light(wood, 0.1), 8)
    for x, y in ((-35, -35), (35, -35), (-35, 35), (35, 35)):
        circle(s, x, y, 2, "#4a3a2a", shade=False, ink=None)
    return [box_collider(0.8, 0.8)]


def draw_tyres(s, rng):
    soft_shadow(s, 46, 46, 2, 2)
    circle(s, -4, 4, 36, "#2b2a30")  # the tyre below peeks out
    circle(s, 0, 0, 36, "#3a3940")
    for a in range(0, 360, 20):
        x0, y0 = polar(0, 0, 30, a)
        x1, y1 = polar(0, 0, 35, a + 6)
        line(s, x0, y0, x1, y1, "#55545c", 2.4)
    circle(s, 0, 0, 17, "#1a181e", shade=False)
    circle(s, -3, 3, 11, "#0e0d11", shade=False, ink=None)
    stroke_path(s, arc_d(0, 0, 26, 200, 290), "#6a6972", 2.5)
    return [circle_collider(0.38)]


def draw_dumpster(s, rng):
    col = "#2f7d6d"
    soft_shadow(s, 88, 52, 3, 3)
    rect(s, -80, -45, 160, 90, dark(col, 0.1), rx=6)
    for x0 in (-74, 2):
        rect(s, x0, -38, 72, 76, col, rx=4, sw=s.sw * 0.7)
        for k in range(1, 4):
            line(s, x0 + 4, -38 + k * 19, x0 + 68, -38 + k * 19, dark(col, 0.22), 1.6)
    for sx in (-1, 1):
        rect(s, sx * 84 - 3, -20, 6, 40, "#6b6f78", rx=2, shade=False, sw=1.2)
    path(s, blob_d(30, 18, 8, 7, rng, 0.4), "#9a5a2a", shade=False, ink=None, opacity=0.7)  # rust
    return [box_collider(1.6, 0.9)]


def draw_stump(s, rng):
    soft_shadow(s, 36, 36, 2, 2)
    bark = "#6e4a2c"
    for a in (20, 140, 250):
        x, y = polar(0, 0, 30, a)
        limb(s, 0, 0, x, y, bark, 9)
    circle(s, 0, 0, 26, bark)
    circle(s, 0, 0, 21, "#d9b27a", shade=False, sw=1.4)
    for r in (15, 9, 4):
        stroke_path(s, arc_d(0.8, -0.5, r, 0, 359.9), "#b38850", 1.3)
    stroke_path(s, "M2 -2 L14 -9", "#7a5530", 1.4)
    return [circle_collider(0.28)]


# kind, size (units), maxRotation, details, rarity, painter
OBSTACLES = [
    ("tree", (1.5, 1.5), 180, ["detail_bird"], 11, draw_tree),
    ("pine", (1.15, 1.15), 180, ["detail_bird"], 6, draw_pine),
    ("rock", (1.15, 1.0), 180, ["detail_moss", "detail_crack", "detail_bird"], 9, draw_rock),
    ("car", (2.0, 1.1), 45, ["detail_bird", "detail_crack"], 4, draw_car),
    ("barrel", (0.75, 0.75), 180, [], 3, draw_barrel),
    ("fence", (1.7, 0.35), 90, ["detail_bird", "detail_moss"], 3, draw_fence),
    ("crate", (0.95, 0.95), 45, ["detail_moss", "detail_crack"], 3, draw_crate),
    ("tyres", (0.95, 0.95), 180, [], 2, draw_tyres),
    ("dumpster", (1.8, 1.05), 30, ["detail_bird", "detail_crack"], 2, draw_dumpster),
    ("stump", (0.75, 0.75), 180, ["detail_moss", "detail_bird"], 3, draw_stump),
]


def collider_reach(c):
    if "circle" in c:
        (x, y), r = c["circle"]["center"], c["circle"]["radius"]
        return math.hypot(x, y) + r
    if "box" in c:
        w, h = c["box"]["size"]
        return math.hypot(w / 2, h / 2) + math.hypot(*c["box"]["center"])
    return max(math.hypot(x, y) for x, y in c["polygon"]["points"])


def gen_obstacles(sheet):
    for kind, (w, h), max_rot, details, rarity, painter in OBSTACLES:
        s = sheet.world(w, h, box=100.0, sw=OBSTACLE_SW)
        colliders = painter(s, random.Random(hash_seed(kind)))
        add_lit(sheet, "obstacle_" + kind, "obstacles", s, (w, h))
        reach = max(collider_reach(c) for c in colliders)
        sheet.obstacles.append({"kind": kind, "sprite": "obstacle_" + kind, "solid": True,
                                "clearance": round(reach + 0.4, 2), "maxRotation": max_rot,
                                "colliders": colliders, "details": details, "rarity": rarity})


def hash_seed(text):
    """A stable per-item seed (Python's hash() is salted per run)."""
    return sum((i + 1) * ord(c) for i, c in enumerate(text))


# -- decorations, details, dirt

def draw_grass_tuft(s, rng):
    # seen from above the blades splay out from a clump, curling a little as they go
    circle(s, 0, 0, 6, dark(GRASS, 0.3), shade=False, ink=None, opacity=0.6)
    for i in range(13):
        a = 360.0 * i / 13 + rng.uniform(-12, 12)
        ln = rng.uniform(11, 19)
        x1, y1 = polar(0, 0, ln, a)
        cx_, cy_ = polar(0, 0, ln * 0.6, a + rng.choice((-18, 18)))
        col = [dark(GRASS, 0.28), light(GRASS, 0.18), dark(GRASS, 0.1)][i % 3]
        stroke_path(s, "M0 0 Q%s %s %s %s" % (num(cx_), num(cy_), num(x1), num(y1)), col, 3.0)


def draw_flowers(s, rng):
    cols = ["#ffffff", "#ffd84a", "#ff8fb8", "#b9a0ff"]
    for i in range(5):
        x, y = rng.uniform(-16, 16), rng.uniform(-16, 16)
        stroke_path(s, "M%s %s l%s %s" % (num(x), num(y), num(rng.uniform(-4, 4)), num(6)), dark(GRASS, 0.2), 1.6)
        tiny_flower(s, x, y, 5.5, cols[i % 4], sw=1.0)


def draw_ground_crack(s, rng):
    col = "#3b3a2a"
    d = "M-26 -4 L-14 2 L-6 -3 L4 4 L12 0 L26 6"
    stroke_path(s, d, col, 2.6, opacity=0.75)
    stroke_path(s, "M-6 -3 L-2 -12 M4 4 L6 13 M12 0 L18 -8", col, 1.6, opacity=0.75)


def draw_leaves(s, rng):
    cols = ["#c9872e", "#d9a532", "#a6502a", "#8c7a2a"]
    for i in range(6):
        x, y = rng.uniform(-16, 16), rng.uniform(-14, 14)
        a = rng.uniform(0, 360)
        s.open(transform="translate(%s %s) rotate(%s)" % (num(x), num(y), num(a)))
        path(s, "M-8 0 Q0 -6 8 0 Q0 6 -8 0 Z", cols[i % 4], shade=False, ink=dark(cols[i % 4], 0.5), sw=0.9)
        line(s, -7, 0, 7, 0, dark(cols[i % 4], 0.35), 0.8)
        s.close()


def draw_pebbles(s, rng):
    cols = ["#9da1a6", "#b9b2a4", "#85888e"]
    for i in range(6):
        x, y = rng.uniform(-15, 15), rng.uniform(-12, 12)
        r = rng.uniform(3, 6)
        path(s, blob_d(x, y, r, 6, rng, 0.2), cols[i % 3], sw=1.0)


def draw_mushrooms(s, rng):
    for i, (x, y, r) in enumerate(((-6, -4, 8), (8, 3, 6), (-3, 10, 4.5))):
        circle(s, x, y, r, "#d64541" if i != 1 else "#e9c46a", sw=1.2)
        for k in range(3):
            px_, py_ = polar(x, y, r * 0.55, 120 * k + 30 * i)
            circle(s, px_, py_, r * 0.18, "#ffffff", shade=False, ink=None)


DECORATIONS = [
    ("grass_tuft", (0.45, 0.45), 40, draw_grass_tuft),
    ("flowers", (0.45, 0.45), 25, draw_flowers),
    ("crack", (0.6, 0.35), 20, draw_ground_crack),
    ("leaves", (0.45, 0.4), 25, draw_leaves),
    ("pebbles", (0.4, 0.35), 25, draw_pebbles),
    ("mushrooms", (0.32, 0.32), 20, draw_mushrooms),
]


def draw_moss(s, rng):
    for i in range(7):
        x, y = rng.uniform(-6, 6), rng.uniform(-4, 4)
        path(s, scallop_d(x, y, rng.uniform(3.5, 5.5), 6, 0.7), ["#5f8f2f", "#79a83a", "#4d7a28"][i % 3],
             shade=False, ink=None, opacity=0.9)


def draw_bird(s, rng):
    s.open(transform="translate(-0.5 0) scale(0.82)")
    draw_bird_body(s)
    s.close()


def draw_bird_body(s):
    col = "#7a5a44"
    poly(s, [(-6, -2.5), (-14, -3.5), (-14, 3.5), (-6, 2.5)], dark(col, 0.2), shade=False, sw=0.9)  # tail
    ellipse(s, -1, 0, 8, 5.2, col, sw=1.1)
    for sy in (-1, 1):  # folded wings
        path(s, "M4 %s Q-4 %s -10 %s Q-4 %s 4 %s Z" % (num(sy * 1.5), num(sy * 6), num(sy * 2.5), num(sy * 2),
                                                       num(sy * 1.5)), dark(col, 0.15), shade=False, sw=0.8)
    circle(s, 6, 0, 3.6, light(col, 0.1), sw=1.0)
    poly(s, [(9, -1.2), (12.5, 0), (9, 1.2)], "#f2b33d", shade=False, sw=0.6)


def draw_detail_crack(s, rng):
    col = "#2a2630"
    stroke_path(s, "M-12 -9 L-5 -3 L-7 3 L1 7 L4 13 M-5 -3 L4 -6 L11 -12 M1 7 L9 5", col, 1.7)


DETAILS = [
    ("moss", (0.28, 0.24), draw_moss),
    ("bird", (0.24, 0.16), draw_bird),
    ("crack", (0.3, 0.3), draw_detail_crack),
]


def draw_dirt(s, rng, i):
    col = ["#7a5230", "#8c6239", "#6b4526", "#9a7048"][i % 4]
    if i % 3 == 2:  # a dust puff rather than a clod
        s.el("circle", cx=0.0, cy=0.0, r=5.5, fill=s.radial([(0, light(col, 0.3), 0.8), (1, col, 0)]))
        return
    path(s, blob_d(0, 0, 3.6, 6, rng, 0.3), col, sw=0.9)
    circle(s, -0.8, -0.8, 1.1, light(col, 0.3), shade=False, ink=None)


def gen_small_field(sheet):
    for kind, (w, h), rarity, painter in DECORATIONS:
        s = sheet.world(w, h, box=100.0, sw=1.2)
        painter(s, random.Random(hash_seed(kind)))
        add_lit(sheet, "decor_" + kind, "decor", s, (w, h))
        sheet.obstacles.append({"kind": kind, "sprite": "decor_" + kind, "solid": False, "clearance": 0.001,
                                "maxRotation": 180, "colliders": [], "details": [], "rarity": rarity})
    for kind, (w, h), painter in DETAILS:
        s = sheet.world(w, h, box=100.0, sw=1.2)
        painter(s, random.Random(hash_seed(kind)))
        add_lit(sheet, "detail_" + kind, "details", s, (w, h))
    for i in range(7):
        s = sheet.world(0.12, 0.12, box=100.0, sw=0.9)
        draw_dirt(s, random.Random(900 + i), i)
        sheet.add("dirt_%d" % i, "fx", s, (0.12, 0.12))


# ---------------------------------------------------------------- pickups and effects

def gen_pickups(sheet):
    # each value in its own metal, drawn in its colours (the game tints nothing): a near-black rim
    # that holds the edge against light ground, and a bright metal face whose lit top left stays
    # brighter than any ground or decoration in any light, so that a coin catches the eye
    for name, metal in (("coin", "bronze"), ("coin_silver", "silver"), ("coin_gold", "gold")):
        s = sheet.world(0.3, 0.3, box=100.0, sw=1.3)
        coin_face(s, 0, 0, 14.6, metal)
        sheet.add(name, "pickups", s, (0.3, 0.3))

    s = sheet.world(0.12, 0.3, box=100.0, sw=0)
    glint = s.linear([(0, "#ffffff", 0), (0.5, "#ffffff", 0.95), (1, "#ffffff", 0)], 0, 1, 1, 0)
    s.el("path", d="M-5 13 Q3.5 1.5 5 -13 Q-3.5 -1.5 -5 13 Z", fill=glint)
    s.el("polygon", points=pts(star_pts(0, 0, 4.5, 0.9, 4, start=0)), fill="#ffffff", opacity=0.85)
    sheet.add("coin_gleam", "pickups", s, (0.12, 0.3))

    # under the character in every skin: a soft shadow and a cream ring with an ink edge
    s = sheet.world(1.0, 1.0, box=100.0, sw=0)
    s.el("circle", cx=0.0, cy=0.0, r=48.0, fill=s.radial([(0, "#000000", 0.42), (0.72, "#000000", 0.3),
                                                          (1, "#000000", 0)]))
    s.el("circle", cx=0.0, cy=0.0, r=40.0, fill="none", stroke=INK, stroke_width=7.0, stroke_opacity=0.8)
    s.el("circle", cx=0.0, cy=0.0, r=40.0, fill="none", stroke="#fff4d6", stroke_width=3.6, stroke_opacity=0.9)
    sheet.add("player_ring", "fx", s, (1.0, 1.0))

    # the blow that ends a life: a jagged burst, white at its heart
    s = sheet.world(1.2, 1.2, box=100.0, sw=3.0)
    poly(s, star_pts(0, 0, 56, 26, 9, start=-80), "#ff6b4a", shade=False, sw=4.0)
    poly(s, star_pts(0, 0, 38, 18, 9, start=-60), "#ffd43b", shade=False, ink=None)
    circle(s, 0, 0, 14, "#ffffff", shade=False, ink=None)
    sheet.add("fx_impact", "fx", s, (1.2, 1.2))

    for name, col, marks in (("ring_timepause", "#7cc6ff", "ticks"), ("ring_magnet", "#d45cf0", "chevrons")):
        s = Svg(512, 512, (-50, -50, 100, 100), 0)
        s.el("circle", cx=0.0, cy=0.0, r=48.0, fill=s.radial([(0, col, 0), (0.78, col, 0), (0.96, col, 0.28),
                                                               (1, col, 0)]))
        s.el("circle", cx=0.0, cy=0.0, r=46.0, fill="none", stroke=col, stroke_width=1.2, stroke_opacity=0.9)
        s.el("circle", cx=0.0, cy=0.0, r=44.6, fill="none", stroke="#ffffff", stroke_width=0.5, stroke_opacity=0.6)
        for k in range(12 if marks == "ticks" else 8):
            a = 360.0 * k / (12 if marks == "ticks" else 8)
            if marks == "ticks":
                x0, y0 = polar(0, 0, 43, a)
                x1, y1 = polar(0, 0, 40 if k % 3 else 38, a)
                line(s, x0, y0, x1, y1, col, 1.2, opacity=0.8)
            else:  # chevrons pointing inward: the pull
                tip, l_, r_ = polar(0, 0, 39, a), polar(0, 0, 42.5, a - 3.5), polar(0, 0, 42.5, a + 3.5)
                stroke_path(s, "M%s %s L%s %s L%s %s" % (num(l_[0]), num(l_[1]), num(tip[0]), num(tip[1]),
                                                          num(r_[0]), num(r_[1])), col, 1.2, opacity=0.85)
        sheet.add(name, "fx", s, (0.1, 0.1))

    s = Svg(512, 512, (-50, -50, 100, 100), 0)
    cyan = "#5fe3ff"
    s.el("circle", cx=0.0, cy=0.0, r=47.0, fill=s.radial([(0, cyan, 0.06), (0.7, cyan, 0.14), (0.93, cyan, 0.42),
                                                           (1, cyan, 0.6)]))
    s.el("circle", cx=0.0, cy=0.0, r=47.0, fill="none", stroke="#c8f6ff", stroke_width=1.4, stroke_opacity=0.9)
    stroke_path(s, arc_d(0, 0, 41, 195, 255), "#ffffff", 3.2, opacity=0.75)
    stroke_path(s, arc_d(0, 0, 41, 20, 40), "#ffffff", 2.2, opacity=0.45)
    s.el("ellipse", cx=-20.0, cy=-26.0, rx=5.0, ry=3.0, fill="#ffffff", opacity=0.7,
         transform="rotate(-35 -20 -26)")
    sheet.add("shield_bubble", "fx", s, (0.18, 0.18))


# ---------------------------------------------------------------- interface
# Interface sprites use canvas units = logical screen pixels, origin top-left.

UI_SW = 5.0
UI_DARK = "#1c1828"
GOLD = "#f5c542"


def round_button_face(s, c, rim_r, face_r, depth, lift, stroke, pressed):
    """A round button's shadow, rim and face about (c, c), the face sunk by `depth` when pressed."""
    dy = depth if pressed else 0
    s.el("circle", cx=c, cy=c + depth, r=rim_r, fill="#000000", opacity=0.3)
    s.el("circle", cx=c, cy=c + dy * 0.5, r=rim_r, fill=s.linear([(0, "#5a5f80"), (1, "#24253a")]),
         stroke=UI_DARK, stroke_width=stroke)
    face = [(0, "#2e3452"), (1, "#4a5378")] if pressed else [(0, "#55608e"), (1, "#2f3656")]
    s.el("circle", cx=c, cy=c - lift + dy, r=face_r, fill=s.linear(face), stroke="#151224", stroke_width=3.0)


def ui_svg(w, h, sw=UI_SW):
    return Svg(w, h, (0, 0, w, h), sw)


# -- ability pictograms, drawn in a 160 x 160 frame; upgrades reuse them scaled down

def pic_sprint(s):
    stroke_path(s, "M18 96 L44 96 M12 114 L40 114 M24 78 L46 78", "#ffffff", 7)
    stroke_path(s, "M18 96 L44 96 M12 114 L40 114 M24 78 L46 78", "#9ad7ff", 4)
    path(s, "M52 70 Q54 54 70 52 L84 52 Q92 68 110 74 L132 84 Q146 90 144 106 L144 112 L52 112 Z", "#e8473c")
    rect(s, 46, 108, 102, 14, "#f4f4f4", rx=7, shade=False)
    stroke_path(s, "M84 60 L76 70 M92 66 L84 76 M100 72 L92 82", "#ffffff", 3.4)
    poly(s, [(104, 10), (84, 46), (98, 46), (88, 74), (118, 34), (103, 34), (114, 10)], "#ffd43b")


def pic_phase(s):
    ghost = "M40 132 L40 70 Q40 28 80 28 Q120 28 120 70 L120 132 L106 118 L93 132 L80 118 L67 132 L54 118 Z"
    s.open(transform="translate(-18 6)", opacity=0.35)
    path(s, ghost, "#bfefff", shade=False)
    s.close()
    path(s, ghost, "#e6f9ff")
    for x in (64, 94):
        ellipse(s, x, 70, 7, 10, "#28324a", shade=False, ink=None)
        circle(s, x + 2, 66, 2.5, "#ffffff", shade=False, ink=None)
    ellipse(s, 79, 96, 8, 5, "#28324a", shade=False, ink=None)


def pic_timepause(s):
    glass = "M48 30 L112 30 Q112 62 86 80 Q112 98 112 130 L48 130 Q48 98 74 80 Q48 62 48 30 Z"
    path(s, glass, "#d8f1ff")
    path(s, "M60 46 L100 46 Q96 62 80 72 Q64 62 60 46 Z", "#f2c14e", shade=False, sw=2)
    path(s, "M62 126 Q80 100 98 126 Z", "#f2c14e", shade=False, sw=2)
    line(s, 80, 80, 80, 104, "#f2c14e", 3.5)
    for y in (22, 130):
        rect(s, 36, y - 4, 88, 14, "#8a5a32", rx=6)


def pic_magnet(s):
    for a in (0, 1):  # field lines between the poles
        dashed_arc(s, 80, 44, 22 + 12 * a, 200, 340, 4 + 2 * a, "#9ad7ff", 3.5)
    u = "M30 56 L62 56 L62 96 Q62 114 80 114 Q98 114 98 96 L98 56 L130 56 L130 96 Q130 146 80 146 Q30 146 30 96 Z"
    path(s, u, "#e53935")
    for x in (30, 98):
        rect(s, x, 56, 32, 18, "#e4e8ee", shade=False, sw=UI_SW * 0.8)
    stroke_path(s, "M40 100 Q42 128 66 136", "#ff8a80", 4)


def pic_shield(s):
    s.el("circle", cx=80.0, cy=80.0, r=62.0, fill=s.radial([(0, "#5fe3ff", 0.15), (0.85, "#5fe3ff", 0.45),
                                                             (1, "#5fe3ff", 0.8)]),
         stroke=INK, stroke_width=UI_SW)
    path(s, "M80 42 L110 54 Q110 96 80 118 Q50 96 50 54 Z", "#3f7fd9")
    path(s, "M80 54 L98 61 Q98 90 80 104 Z", "#7fb0ff", shade=False, ink=None)
    stroke_path(s, arc_d(80, 80, 54, 200, 250), "#ffffff", 5)


ABILITY_PICS = [("sprint", pic_sprint), ("phase", pic_phase), ("timepause", pic_timepause),
                ("magnet", pic_magnet), ("shield", pic_shield)]


# -- upgrade badges (120 x 120 frame)

def badge_clock_plus(s):
    """Shared by every 'lasts longer' upgrade."""
    circle(s, 86, 86, 24, "#ffffff", sw=4)
    line(s, 86, 86, 86, 70, INK, 3.5)
    line(s, 86, 86, 97, 92, INK, 3.5)
    circle(s, 104, 104, 12, "#43c463", sw=3)
    line(s, 98, 104, 110, 104, "#ffffff", 3.5)
    line(s, 104, 98, 104, 110, "#ffffff", 3.5)


def badge_chevrons(s):
    for x in (70, 88):
        poly(s, [(x, 66), (x + 18, 86), (x, 106), (x - 6, 100), (x + 6, 86), (x - 6, 72)], "#ffd43b", sw=3)


def zombie_head(s, x, y, r):
    circle(s, x, y, r, "#9dbb7a", sw=3)
    for dx in (-0.35, 0.35):
        circle(s, x + dx * r, y - r * 0.1, r * 0.18, INK, shade=False, ink=None)
    line(s, x - r * 0.35, y + r * 0.45, x + r * 0.35, y + r * 0.4, INK, 2.2)


def badge_closer(s):
    dashed_arc(s, 58, 66, 38, 0, 360, 16, "#ffffff", 3.5)
    zombie_head(s, 100, 22, 14)
    stroke_path(s, "M90 34 L74 50", INK, 8)
    stroke_path(s, "M90 34 L74 50", "#ffd43b", 4)
    poly(s, [(68, 56), (70, 42), (82, 54)], "#ffd43b", sw=2.5)


def battery(s, x, y, level, col):
    rect(s, x, y, 22, 38, "#f4f4f4", rx=4, sw=3)
    rect(s, x + 7, y - 5, 8, 5, "#f4f4f4", shade=False, sw=2.5)
    rect(s, x + 4, y + 38 - 4 - 30 * level, 14, 30 * level, col, rx=2, shade=False, ink=None)


def badge_drain(s):
    zombie_head(s, 70, 82, 16)
    battery(s, 92, 58, 0.35, "#ff9f1a")
    poly(s, [(96, 100), (110, 100), (110, 104), (103, 114), (96, 104)], "#e53935", sw=2)


def badge_pushout(s):
    rect(s, 64, 62, 44, 44, "#c08a4a", rx=4, sw=3.5)
    line(s, 68, 100, 104, 66, dark("#c08a4a", 0.3), 3)
    stroke_path(s, "M78 74 Q60 62 42 76", INK, 9)
    stroke_path(s, "M78 74 Q60 62 42 76", "#ffd43b", 5)
    poly(s, [(34, 82), (40, 68), (50, 80)], "#ffd43b", sw=2.5)


COIN_INK = "#0d0b10"
# by metal: the face's body, its lit part, its shaded edge, the shine on its top left, the
# embossed mark naming the value (dot, diamond, star)
COIN_METALS = {
    "bronze": ("#d9874a", "#f4b57c", "#8a4622", "#fff7ee", "#93481f", "dot"),
    "silver": ("#c2cbd6", "#e8eef4", "#78838f", "#ffffff", "#76818f", "diamond"),
    "gold": ("#f0bb2a", "#ffe07a", "#a5700c", "#fffcf0", "#a86f0a", "star"),
}


def coin_face(s, x, y, r, metal):
    """A coin of outer radius r in one of COIN_METALS: a dark rim, a domed metal face with its
    embossed mark, and a broad crescent of shine along the face's top left, with a glint."""
    body, lit, edge, shine, emboss, mark = COIN_METALS[metal]
    circle(s, x, y, r, COIN_INK, shade=False, ink=None)
    s.el("circle", cx=float(x), cy=float(y), r=r * 0.84,
         fill=s.radial([(0, lit), (0.55, body), (1, edge)], cx=0.4, cy=0.36, r=0.72))
    s.el("circle", cx=float(x), cy=float(y), r=r * 0.58, fill="none", stroke=emboss, stroke_width=r * 0.07,
         stroke_opacity=0.7)
    if mark == "dot":
        circle(s, x, y, r * 0.22, emboss, shade=False, ink=None)
    elif mark == "diamond":
        poly(s, [(x, y - r * 0.4), (x + r * 0.28, y), (x, y + r * 0.4), (x - r * 0.28, y)], emboss,
             shade=False, ink=None)
    else:
        poly(s, star_pts(x, y + r * 0.04, r * 0.44, r * 0.19, 5), emboss, shade=False, ink=None)
    stroke_path(s, arc_d(x, y, r * 0.62, 150, 310), shine, r * 0.34)
    circle(s, x + r * 0.36, y + r * 0.36, r * 0.1, shine, shade=False, ink=None)


def coin_shape(s, x, y, r):
    circle(s, x, y, r, dark(GOLD, 0.15), sw=3)
    circle(s, x, y, r * 0.72, GOLD, sw=1.5)
    poly(s, star_pts(x, y + r * 0.05, r * 0.45, r * 0.2, 5), light(GOLD, 0.35), shade=False, ink=None)


def badge_to_coins(s):
    zombie_head(s, 64, 92, 14)
    stroke_path(s, "M80 92 L92 92", INK, 8)
    stroke_path(s, "M80 92 L92 92", "#ffffff", 4)
    poly(s, [(90, 84), (99, 92), (90, 100)], "#ffffff", sw=2)
    coin_shape(s, 108, 92, 11)


def badge_freeze(s):
    cx, cy = 92, 88
    circle(s, cx, cy, 24, "#dff4ff", sw=3.5)
    for a in (0, 60, 120):
        x0, y0 = polar(cx, cy, 17, a)
        x1, y1 = polar(cx, cy, 17, a + 180)
        line(s, x0, y0, x1, y1, "#3a8fd6", 3.5)
        for end in (a, a + 180):
            ex, ey = polar(cx, cy, 11, end)
            for side in (-45, 45):
                tx, ty = polar(ex, ey, 6, end + side)
                line(s, ex, ey, tx, ty, "#3a8fd6", 2.5)


def badge_plus_one(s):
    coin_shape(s, 80, 88, 18)
    rect(s, 88, 22, 30, 9, "#43c463", rx=2, sw=2.5)  # plus
    rect(s, 98.5, 11.5, 9, 30, "#43c463", rx=2, sw=2.5)
    rect(s, 98.5, 22, 9, 9, "#43c463", shade=False, ink=None)
    poly(s, [(100, 52), (108, 46), (114, 46), (114, 78), (106, 78), (106, 56), (100, 58)], "#43c463", sw=2.5)


def badge_infinity(s):
    d = "M98 92 C90 78 72 80 72 92 C72 104 90 106 98 92 C106 78 124 80 124 92 C124 104 106 106 98 92 Z"
    stroke_path(s, d, INK, 11)
    stroke_path(s, d, "#9ad7ff", 6)


def badge_bigger(s):
    for a in (-45, 45, 135, 225):
        x0, y0 = polar(60, 60, 34, a)
        x1, y1 = polar(60, 60, 54, a)
        stroke_path(s, "M%s %s L%s %s" % (num(x0), num(y0), num(x1), num(y1)), INK, 8)
        stroke_path(s, "M%s %s L%s %s" % (num(x0), num(y0), num(x1), num(y1)), "#ffd43b", 4)
        tip = polar(60, 60, 58, a)
        poly(s, [tip, polar(60, 60, 48, a - 9), polar(60, 60, 48, a + 9)], "#ffd43b", sw=2)


def badge_chain(s):
    heads = [(22, 96), (60, 106), (98, 92)]
    bolt = "M22 96 L40 88 L44 104 L60 106 L76 92 L82 104 L98 92"
    stroke_path(s, bolt, INK, 8)
    stroke_path(s, bolt, "#fff176", 4)
    for x, y in heads:
        zombie_head(s, x, y, 10)


def upgrade(icon, scale=0.62, at=(6, 4), badge=None):
    return icon, scale, at, badge


# slot = ability * 3 + n
UPGRADES = [
    upgrade(pic_sprint, badge=badge_chevrons),
    upgrade(pic_sprint, badge=badge_clock_plus),
    upgrade(pic_sprint, 0.5, (20, 34), badge_closer),
    upgrade(pic_phase, badge=badge_drain),
    upgrade(pic_phase, badge=badge_clock_plus),
    upgrade(pic_phase, 0.55, (14, 10), badge_pushout),
    upgrade(pic_timepause, 0.5, (4, 4), badge_to_coins),
    upgrade(pic_timepause, badge=badge_clock_plus),
    upgrade(pic_timepause, badge=badge_freeze),
    upgrade(pic_magnet, 0.55, (2, 4), badge_plus_one),
    upgrade(pic_magnet, badge=badge_clock_plus),
    upgrade(pic_magnet, 0.55, (4, 2), badge_infinity),
    upgrade(pic_shield, 0.45, (24, 24), badge_bigger),
    upgrade(pic_shield, badge=badge_clock_plus),
    upgrade(pic_shield, 0.5, (20, 0), badge_chain),
]


def gen_icons(sheet):
    for name, pic in ABILITY_PICS:
        s = ui_svg(160, 160)
        pic(s)
        sheet.add("icon_" + name, "ui", s, (160, 160))
    for i, (pic, scale, (x, y), badge) in enumerate(UPGRADES):
        s = ui_svg(120, 120)
        s.open(transform="translate(%s %s) scale(%s)" % (num(x), num(y), num(scale)))
        pic(s)
        s.close()
        badge(s)
        sheet.add("upgrade_%02d" % i, "ui", s, (120, 120))


# -- controls and chrome

def gen_controls(sheet):
    s = ui_svg(280, 280)
    s.el("circle", cx=140.0, cy=140.0, r=134.0, fill=s.radial([(0, "#ffffff", 0.05), (0.8, "#ffffff", 0.12),
                                                                (1, "#ffffff", 0.22)]),
         stroke="#ffffff", stroke_width=6.0, stroke_opacity=0.55)
    s.el("circle", cx=140.0, cy=140.0, r=96.0, fill="none", stroke="#ffffff", stroke_width=2.0,
         stroke_opacity=0.3)
    for a in (0, 90, 180, 270):
        tip, l_, r_ = polar(140, 140, 122, a), polar(140, 140, 108, a - 7), polar(140, 140, 108, a + 7)
        s.el("polygon", points=pts([tip, l_, r_]), fill="#ffffff", opacity=0.5)
    sheet.add("joystick_base", "ui", s, (280, 280))

    s = ui_svg(120, 120)
    s.el("circle", cx=60.0, cy=64.0, r=52.0, fill="#000000", opacity=0.25)
    s.el("circle", cx=60.0, cy=58.0, r=52.0, fill=s.radial([(0, "#ffffff"), (0.7, "#e4e8f0"), (1, "#aab2c4")],
                                                            cx=0.42, cy=0.35, r=0.7),
         stroke=UI_DARK, stroke_width=4.0)
    s.el("circle", cx=60.0, cy=58.0, r=30.0, fill="none", stroke="#aab2c4", stroke_width=3.0)
    sheet.add("joystick_knob", "ui", s, (120, 120))

    for name, pressed in (("ability_button", False), ("ability_button_pressed", True)):
        s = ui_svg(220, 220)
        dy = 6 if pressed else 0
        round_button_face(s, 110.0, 100.0, 84.0, 6, 2, 5.0, pressed)
        if not pressed:
            stroke_path(s, arc_d(110, 108, 74, 200, 340), "#ffffff", 6, opacity=0.25)
        sheet.add(name, "ui", s, (220, 220))

    # the run's own pause, for phones with no back key: the ability button's face, smaller, two bars
    for name, pressed in (("pause_button", False), ("pause_button_pressed", True)):
        s = ui_svg(130, 130)
        dy = 4 if pressed else 0
        round_button_face(s, 65.0, 59.0, 49.0, 4, 1, 4.0, pressed)
        for x in (47, 71):
            rect(s, x, 42 + dy, 12, 44, "#f4efe6", rx=4, shade=False, sw=3.0, ink=UI_DARK)
        sheet.add(name, "ui", s, (130, 130))

    # the badge of a coin just off the screen: a dark disc that holds the coin, its tip pointing
    # (along +x, turned by the game) to where the coin lies
    s = ui_svg(96, 96)
    s.el("polygon", points=pts([(70, 30), (93, 48), (70, 66)]), fill="#f4efe6", stroke=UI_DARK, stroke_width=4.0,
         stroke_linejoin="round")
    s.el("circle", cx=48.0, cy=48.0, r=30.0, fill=UI_DARK, fill_opacity=0.75, stroke="#f4efe6", stroke_width=4.0)
    sheet.add("coin_marker", "ui", s, (96, 96))

    s = ui_svg(200, 28)
    s.el("rect", x=2.0, y=2.0, width=196.0, height=24.0, rx=12.0, fill="#000000", fill_opacity=0.45,
         stroke="#f4efe6", stroke_width=3.0)
    for x in (50, 100, 150):
        line(s, x, 6, x, 22, "#ffffff", 1.5, opacity=0.25)
    sheet.add("ability_bar_frame", "ui", s, (200, 28))

    s = ui_svg(200, 28)
    s.el("rect", x=4.0, y=4.0, width=192.0, height=20.0, rx=10.0,
         fill=s.linear([(0, "#fff176"), (0.5, "#ffc62e"), (1, "#f28a1a")]))
    s.el("rect", x=10.0, y=7.0, width=180.0, height=5.0, rx=2.5, fill="#ffffff", opacity=0.45)
    sheet.add("ability_bar_fill", "ui", s, (200, 28), pivot=(0, 0.5))

    s = ui_svg(260, 260)
    s.el("circle", cx=130.0, cy=130.0, r=128.0, fill=s.radial([(0, "#ffe27a", 0), (0.62, "#ffe27a", 0),
                                                                (0.8, "#ffd23f", 0.75), (1, "#ffb300", 0)]))
    sheet.add("ability_glow", "ui", s, (260, 260))


def gen_chrome(sheet):
    s = ui_svg(200, 200)
    s.el("rect", x=3.0, y=3.0, width=194.0, height=194.0, rx=30.0, fill=UI_DARK,
         stroke="#ffffff", stroke_width=3.0, stroke_opacity=0.22)
    s.el("rect", x=12.0, y=12.0, width=176.0, height=176.0, rx=22.0, fill="none", stroke="#ffffff",
         stroke_width=1.5, stroke_opacity=0.1)
    sheet.add("panel", "ui", s, (200, 200), border=(40, 40, 40, 40))

    looks = {  # face, lip, highlight
        "button_normal": ("#f2a93b", "#a8601a", 0.4, 0),
        "button_pressed": ("#d98c22", "#8a4c12", 0.15, 6),
        "button_disabled": ("#7d7a84", "#514e58", 0.0, 0),
    }
    for name, (face, lip, hi, dy) in looks.items():
        s = ui_svg(300, 100)
        s.el("rect", x=4.0, y=10.0, width=292.0, height=86.0, rx=28.0, fill=lip, stroke=UI_DARK, stroke_width=4.0)
        s.el("rect", x=4.0, y=4.0 + dy, width=292.0, height=84.0 - dy, rx=28.0, fill=face, stroke=UI_DARK,
             stroke_width=4.0)
        if hi:
            s.el("rect", x=22.0, y=12.0 + dy, width=256.0, height=14.0, rx=7.0, fill="#ffffff", opacity=hi)
        sheet.add(name, "ui", s, (300, 100), border=(40, 40, 40, 40))

    for name, on in (("toggle_off", False), ("toggle_on", True)):
        s = ui_svg(80, 80)
        s.el("rect", x=8.0, y=8.0, width=64.0, height=64.0, rx=14.0, fill="#43c463" if on else "#2a2538",
             stroke="#f4efe6", stroke_width=5.0)
        if on:
            stroke_path(s, "M22 41 L35 54 L59 27", UI_DARK, 12)
            stroke_path(s, "M22 41 L35 54 L59 27", "#ffffff", 7)
        else:
            s.el("rect", x=18.0, y=18.0, width=44.0, height=44.0, rx=8.0, fill="#000000", opacity=0.25)
        sheet.add(name, "ui", s, (80, 80))

    s = ui_svg(400, 40)
    s.el("rect", x=2.0, y=2.0, width=396.0, height=36.0, rx=18.0, fill="#000000", fill_opacity=0.4,
         stroke="#ffffff", stroke_width=2.0, stroke_opacity=0.2)
    sheet.add("scrollbar_track", "ui", s, (400, 40), border=(20, 20, 20, 20))
    s = ui_svg(80, 40)
    s.el("rect", x=3.0, y=3.0, width=74.0, height=34.0, rx=17.0,
         fill=s.linear([(0, "#f4efe6"), (1, "#b9b2c4")]), stroke=UI_DARK, stroke_width=3.0)
    sheet.add("scrollbar_handle", "ui", s, (80, 40), border=(20, 20, 20, 20))

    # the balance's coin is the field's bronze coin, the one every run starts picking up
    s = ui_svg(64, 64, sw=3.0)
    coin_face(s, 32, 32, 29, "bronze")
    sheet.add("coin_icon", "ui", s, (64, 64))

    s = ui_svg(64, 64, sw=3.0)
    stroke_path(s, "M20 30 L20 20 Q20 8 32 8 Q44 8 44 20 L44 30", INK, 11)
    stroke_path(s, "M20 30 L20 20 Q20 8 32 8 Q44 8 44 20 L44 30", "#c4cad3", 6)
    rect(s, 10, 28, 44, 30, GOLD, rx=6)
    circle(s, 32, 40, 5, INK, shade=False, ink=None)
    rect(s, 29.5, 42, 5, 9, INK, rx=2, shade=False, ink=None)
    sheet.add("lock_icon", "ui", s, (64, 64))

    s = ui_svg(220, 260)
    s.el("rect", x=3.0, y=3.0, width=214.0, height=254.0, rx=26.0, fill="#2b2640", fill_opacity=0.92,
         stroke="#f4efe6", stroke_width=4.0, stroke_opacity=0.85)
    s.el("rect", x=12.0, y=12.0, width=196.0, height=236.0, rx=19.0, fill="none", stroke="#ffffff",
         stroke_width=2.0, stroke_opacity=0.12)
    s.el("rect", x=40.0, y=9.0, width=140.0, height=5.0, rx=2.5, fill="#ffffff", opacity=0.3)
    sheet.add("item_frame", "ui", s, (220, 260), border=(40, 40, 40, 40))

    gen_signin_zombie(sheet)


def gen_signin_zombie(sheet):
    s = ui_svg(300, 300, sw=8.0)
    skin_ = "#9dcc7a"
    for x in (52, 248):
        circle(s, x, 160, 24, dark(skin_, 0.08))
    path(s, "M60 150 Q58 52 150 48 Q242 52 240 150 Q244 262 150 266 Q56 262 60 150 Z", skin_)
    poly(s, [(96, 64), (112, 28), (124, 56), (142, 20), (156, 52), (178, 26), (186, 62), (150, 72)], "#4a3a2a")
    stroke_path(s, "M176 92 L214 104", "#5a4a5a", 4)
    for x in (184, 194, 204):
        line(s, x, 90, x + 2, 106, "#5a4a5a", 3)
    for x, r in ((112, 30), (194, 24)):  # mismatched eyes: friendly, a little wonky
        circle(s, x, 150, r, "#ffffff", sw=6)
        circle(s, x + 6, 154, r * 0.45, "#2a2438", shade=False, ink=None)
        circle(s, x + 10, 148, r * 0.15, "#ffffff", shade=False, ink=None)
    for x in (92, 214):
        s.el("ellipse", cx=float(x), cy=200.0, rx=16.0, ry=9.0, fill="#f28aa0", opacity=0.55)
    path(s, "M110 206 Q150 240 192 204 Q150 222 110 206 Z", "#5a2a3a", sw=6)
    rect(s, 132, 212, 16, 14, "#ffffff", rx=3, shade=False, sw=4)
    sheet.add("signin_zombie", "ui", s, (300, 300))


# ---------------------------------------------------------------- output

class Sheet:
    """Collects written sprites and the manifest entries that describe them."""

    def __init__(self):
        self.sprites = []
        self.animations = []
        self.obstacles = []

    def world(self, w, h, box=100.0, sw=None, px=None):
        """A canvas for a field sprite of w x h world units; box = viewBox units per world unit."""
        pw, ph = px or (world_px(w), world_px(h))
        vw, vh = w * box, h * box
        return Svg(pw, ph, (-vw / 2, -vh / 2, vw, vh), sw if sw is not None else 0.035 * min(vw, vh))

    def add(self, name, folder, svg, size, pivot=(0.5, 0.5), border=None):
        rel = "%s/%s.svg" % (folder, name)
        full = os.path.join(OUT, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        data = svg.text()
        old = None
        if os.path.exists(full):
            with open(full) as f:
                old = f.read()
        if old != data:
            with open(full, "w") as f:
                f.write(data)
        entry = {"name": name, "file": rel, "size": [round(v, 4) for v in size], "px": list(svg.px),
                 "pivot": list(pivot)}
        if border:
            entry["border"] = list(border)
        self.sprites.append(entry)

    def manifest(self):
        def block(key, items):
            rows = [json.dumps(i, sort_keys=True) for i in items]
            return '  "%s": [\n    %s\n  ]' % (key, ",\n    ".join(rows))
        return "{\n%s\n}\n" % ",\n".join(
            [block("animations", self.animations), block("obstacles", self.obstacles), block("sprites", self.sprites)])


def world_px(units):
    return int(math.ceil(units * PX_PER_UNIT - 1e-6))


def gen_characters(sheet):
    for family, skins, zombie, fps in (("player", PLAYER_SKINS, False, 10), ("zombie", ZOMBIE_SKINS, True, 8)):
        for i, p in enumerate(skins):
            frames = []
            poses = ([("stand", None)] if not zombie else []) + [("walk_%d" % k, k) for k in range(WALK_FRAMES)]
            for suffix, frame in poses:
                s = sheet.world(0.8, 0.8, box=CHAR_BOX[zombie], sw=CHAR_SW)
                draw_character(s, p, zombie, frame)
                name = "%s_%02d_%s" % (family, i, suffix)
                sheet.add(name, family, s, (0.8, 0.8))
                if frame is not None:
                    frames.append(name)
            title = ("Zombie Skin %d" % i) if zombie else ("Skin %d Walk" % i)
            sheet.animations.append({"name": title, "fps": fps, "loop": True, "frames": frames})


def main():
    sheet = Sheet()
    gen_characters(sheet)
    gen_ground(sheet)
    gen_obstacles(sheet)
    gen_small_field(sheet)
    gen_pickups(sheet)
    gen_icons(sheet)
    gen_controls(sheet)
    gen_chrome(sheet)
    with open(os.path.join(OUT, "manifest.json"), "w") as f:
        f.write(sheet.manifest())


if __name__ == "__main__":
    main()
