"""The module icons: PNG pictures drawn here (standard library only) and SVG documents.

Every icon comes in two looks: "normal" (a dark tile with a light sign) and "active" (the
accent tile with a white sign), 96x96 pixels, so they stay sharp at the client's 48x48.
"""

import math
import struct
import zlib

SIZE = 96
LOOKS = {
    "normal": {"tile": (0x2b, 0x2e, 0x36), "edge": (0x3b, 0x3f, 0x4a), "sign": (0xc8, 0xcc, 0xd6)},
    "active": {"tile": (0x2f, 0x7c, 0xf6), "edge": (0x4a, 0x8e, 0xf8), "sign": (0xff, 0xff, 0xff)},
}


def _png(width, height, rows):
    """An RGBA PNG from rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel)
                   for row in rows)

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data
                + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


# Signed distances (negative inside) of the shapes the signs are made of.

def _round_box(x, y, cx, cy, half_w, half_h, radius):
    qx = abs(x - cx) - half_w + radius
    qy = abs(y - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def _circle(x, y, cx, cy, radius):
    return math.hypot(x - cx, y - cy) - radius


def _ring(x, y, cx, cy, radius, width):
    return abs(_circle(x, y, cx, cy, radius)) - width / 2


def _cover(distance):
    """Share of a pixel inside a shape, for smooth edges."""
    return min(max(0.5 - distance, 0.0), 1.0)


def _list_sign(x, y):
    """Three lines with a dot before each: a questionnaire."""
    best = 99.0
    for row in (32, 48, 64):
        best = min(best, _circle(x, y, 30, row, 4.5),
                   _round_box(x, y, 55, row, 15, 3.5, 3.5))
    return best


def _grid_sign(x, y):
    """Answer bubbles, two of them filled: an answer card."""
    best = 99.0
    for column, cx in enumerate((32, 48, 64)):
        for line, cy in enumerate((34, 50, 66)):
            if (column, line) in ((0, 0), (2, 1), (1, 2)):
                best = min(best, _circle(x, y, cx, cy, 6))
            else:
                best = min(best, _ring(x, y, cx, cy, 5.2, 2.4))
    return best


PNG_SIGNS = {"questionnaire": _list_sign, "answercard": _grid_sign}


def draw_png(sign, look):
    colours = LOOKS[look]
    shape = PNG_SIGNS[sign]
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            x, y = px + 0.5, py + 0.5
            tile = _round_box(x, y, 48, 48, 46, 46, 20)
            inner = _round_box(x, y, 48, 48, 45, 45, 19)
            colour = colours["tile"] if inner < 0 else colours["edge"]
            alpha = _cover(tile)
            mark = _cover(shape(x, y))
            pixel = tuple(round(c * (1 - mark) + s * mark)
                          for c, s in zip(colour, colours["sign"]))
            row.append(pixel + (round(255 * alpha),))
        rows.append(row)
    return _png(SIZE, SIZE, rows)


# SVG signs, drawn in the 96x96 box with the sign colour as {sign}.
SVG_SIGNS = {
    "notice": (
        '<path d="M28 42h10l22-12v36L38 54H28a4 4 0 0 1-4-4v-4a4 4 0 0 1 4-4z" fill="{sign}"/>'
        '<path d="M36 56l4 12h8l-4-12" fill="{sign}"/>'
        '<path d="M68 40a10 10 0 0 1 0 16" stroke="{sign}" stroke-width="4" fill="none" '
        'stroke-linecap="round"/>'),
    "checkin": (
        '<circle cx="48" cy="48" r="22" stroke="{sign}" stroke-width="5" fill="none"/>'
        '<path d="M37 48l8 8 15-16" stroke="{sign}" stroke-width="5" fill="none" '
        'stroke-linecap="round" stroke-linejoin="round"/>'),
    "lottery": (
        '<rect x="26" y="42" width="44" height="28" rx="3" fill="{sign}"/>'
        '<rect x="22" y="32" width="52" height="12" rx="3" fill="{sign}"/>'
        '<rect x="45" y="32" width="6" height="38" fill="{tile}"/>'
        '<path d="M48 32c-6-10-16-10-16-3s10 3 16 3c6 0 16 4 16-3s-10-7-16 3z" '
        'stroke="{sign}" stroke-width="4" fill="none"/>'),
    "handout": (
        '<path d="M32 22h22l12 12v40H32z" fill="{sign}"/>'
        '<path d="M54 22v12h12" fill="{tile}" opacity="0.35"/>'
        '<path d="M49 42v20m-8-8l8 8 8-8" stroke="{tile}" stroke-width="4" fill="none" '
        'stroke-linecap="round" stroke-linejoin="round"/>'),
    "custom": (
        '<path d="M48 24l7 15 16 2-12 11 3 16-14-8-14 8 3-16-12-11 16-2z" fill="{sign}" '
        'stroke="{sign}" stroke-width="2" stroke-linejoin="round"/>'),
}


def _hex(colour):
    return "#%02x%02x%02x" % colour


def draw_svg(sign, look):
    colours = LOOKS[look]
    body = SVG_SIGNS[sign].format(sign=_hex(colours["sign"]), tile=_hex(colours["tile"]))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" '
            'viewBox="0 0 96 96">'
            '<rect x="2.5" y="2.5" width="91" height="91" rx="20" fill="%s" stroke="%s"/>'
            '%s</svg>\n' % (_hex(colours["tile"]), _hex(colours["edge"]), body)).encode()


class IconCache:
    """Icons by file name ("questionnaire.png", "notice-active.svg"), drawn once."""

    def __init__(self):
        self.files = {}

    def get(self, name):
        if name in self.files:
            return self.files[name]
        stem, _, extension = name.rpartition(".")
        sign, _, look = stem.partition("-")
        look = look or "normal"
        if look not in LOOKS:
            return None
        if extension == "png" and sign in PNG_SIGNS:
            data = draw_png(sign, look)
        elif extension == "svg" and sign in SVG_SIGNS:
            data = draw_svg(sign, look)
        else:
            return None
        self.files[name] = data
        return data
