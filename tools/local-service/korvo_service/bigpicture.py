"""Pictures of any size for tests of what the client does with them: a grey PNG of the
width and height asked, its rows compressed as they are made, so even 16000x12000 pixels
cost a few hundred kilobytes and about a second once (the pictures are kept)."""

import struct
import zlib

MAX_SIDE = 65535
_made = {}


def _chunk(tag, data):
    return (struct.pack(">I", len(data)) + tag + data
            + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))


def grey_png(width, height, shade=0x80):
    """An 8-bit grey PNG of width x height pixels of one shade."""
    width = max(1, min(int(width), MAX_SIDE))
    height = max(1, min(int(height), MAX_SIDE))
    key = (width, height, shade)
    if key not in _made:
        packer = zlib.compressobj(9)
        row = b"\x00" + bytes([shade]) * width
        body = bytearray()
        for _ in range(height):
            body += packer.compress(row)
        body += packer.flush()
        header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
        _made[key] = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
                      + _chunk(b"IDAT", bytes(body)) + _chunk(b"IEND", b""))
    return _made[key]


def size_of(query, default=(16000, 12000)):
    """The w and h of a query, within what a PNG holds."""
    try:
        return (int(query.get("w", default[0])), int(query.get("h", default[1])))
    except ValueError:
        return default
