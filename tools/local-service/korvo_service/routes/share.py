"""The watch page's share link and its QR picture, as the sign-in answer hands them out.

  GET /standin/share/watch/<channelId>       the watch page (a short HTML page)
  GET /standin/share/qrcode/<name>.png       a QR-style picture for the name, 164x164 PNG:
      the three finder squares and a module pattern drawn from the name (a picture to
      show, not a code a phone can read)
      faults: broken.png (500), hang.png (answers nothing for up to 120 s)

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
        if not name.endswith(".png"):
            raise web.HTTPNotFound(text="no picture " + name)
        return web.Response(body=qr_style_picture(name[:-4]), content_type="image/png")

    service.api.add_routes(routes)
