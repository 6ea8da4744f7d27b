"""The watch page's share link and its QR picture, as the sign-in answer hands them out.

  GET /standin/share/watch/<channelId>       the watch page (a short HTML page)
  GET /standin/share/qrcode/<name>.png       a QR-style picture for the name and the query,
      174x174 PNG: the three finder squares and a module pattern drawn from them (a picture
      to show, not a code a phone can read; another query, another picture)
      faults: broken.png (500), hang.png (answers nothing for up to 120 s), page.png (an
      HTML page, 200), huge.png (300 MiB declared, sent as fast as it is read),
      endless.png (a PNG signature, then zeros that never end)

The sign-in answer of a channel whose "pushSharingEnabled" is "Y" carries
"preview" = <origin>/standin/share/watch/<channelId> and
"qrCode" = <origin>/standin/share/qrcode/<channelId>.png unless its fixture sets them.
"""

import asyncio
import hashlib

from aiohttp import web

from ..interactions.icons import _png

MODULES = 25
SCALE = 6
QUIET = 2
HANG_SECONDS = 120
HUGE_BYTES = 300 * 1024 * 1024
CHUNK = b"\0" * (64 * 1024)
DARK = (0x10, 0x10, 0x10, 0xff)
LIGHT = (0xff, 0xff, 0xff, 0xff)


def _in_finder(x, y):
    for fx, fy in ((0, 0), (MODULES - 7, 0), (0, MODULES - 7)):
        if fx - 1 <= x <= fx + 7 and fy - 1 <= y <= fy + 7:
            return fx, fy
    return None


def qr_style_picture(name):
    """Dark modules on white: finder squares in three corners, the rest from the name's
    hash."""
    bits = hashlib.sha256(name.encode("utf-8")).digest() * 3
    dark = [[False] * MODULES for _ in range(MODULES)]
    for y in range(MODULES):
        for x in range(MODULES):
            finder = _in_finder(x, y)
            if finder:
                dx, dy = x - finder[0], y - finder[1]
                ring = max(abs(dx - 3), abs(dy - 3))
                dark[y][x] = 0 <= dx <= 6 and 0 <= dy <= 6 and ring != 2
            else:
                index = y * MODULES + x
                dark[y][x] = bool(bits[index // 8] >> (index % 8) & 1)
    size = (MODULES + 2 * QUIET) * SCALE
    rows = []
    for py in range(size):
        my = py // SCALE - QUIET
        row = []
        for px in range(size):
            mx = px // SCALE - QUIET
            inside = 0 <= mx < MODULES and 0 <= my < MODULES
            row.append(DARK if inside and dark[my][mx] else LIGHT)
        rows.append(row)
    return _png(size, size, rows)


def fill_share_addresses(reply, origin):
    """The share link and QR address of a channel that shares its broadcast."""
    if reply.get("pushSharingEnabled") != "Y":
        return
    channel = reply.get("channelId", "")
    if not reply.get("preview"):
        reply["preview"] = "%s/standin/share/watch/%s" % (origin, channel)
    if not reply.get("qrCode"):
        reply["qrCode"] = "%s/standin/share/qrcode/%s.png" % (origin, channel)


def setup(service):
    routes = web.RouteTableDef()

    @routes.get("/standin/share/watch/{channel}")
    async def watch(request):
        channel = request.match_info["channel"]
        return web.Response(text="<html><body><h1>Watching %s</h1></body></html>" % channel,
                            content_type="text/html")

    @routes.get("/standin/share/qrcode/{name}")
    async def qrcode(request):
        name = request.match_info["name"]
        if name == "broken.png":
            raise web.HTTPInternalServerError(text="the picture service failed")
        if name == "hang.png":
            await asyncio.sleep(HANG_SECONDS)
            raise web.HTTPGatewayTimeout()
        if name == "page.png":
            return web.Response(text="<html><body>Not found</body></html>",
                                content_type="text/html")
        if name == "huge.png":
            return await stream_zeros(request, b"\x89PNG\r\n\x1a\n", HUGE_BYTES)
        if name == "endless.png":
            return await stream_zeros(request, b"\x89PNG\r\n\x1a\n")
        if not name.endswith(".png"):
            raise web.HTTPNotFound(text="no picture " + name)
        return web.Response(body=qr_style_picture(name[:-4] + request.query_string),
                            content_type="image/png")

    async def stream_zeros(request, head, length=None):
        # Sent as fast as the client reads, until it is all out or the client has gone; the
        # service answers its other requests meanwhile.
        response = web.StreamResponse(headers={"Content-Type": "image/png"})
        if length is not None:
            response.content_length = length
        await response.prepare(request)
        sent = 0
        try:
            await response.write(head)
            sent = len(head)
            while length is None or sent < length:
                part = CHUNK if length is None else CHUNK[:length - sent]
                await response.write(part)
                sent += len(part)
                await asyncio.sleep(0)
            await response.write_eof()
        except (ConnectionError, RuntimeError):
            pass
        return response

    service.api.add_routes(routes)
