"""The channel's interaction modules, their icons and their pages.

  GET /client/module/list?channelId=&version=   {"status": "success", "data": {"modules"}}
      on the web API's listener, which is both the live web and the watch host
  GET /standin/interaction/icons/<name>          icons: questionnaire.png, notice.svg, ...
      and "-active" of each; faults: not-a-picture.png (HTML), huge.png (?mb=50, with
      ?length=0 sent without a Content-Length), plain (an SVG without an extension),
      picture.png (?w=&h=, a grey PNG of that size, 16000x12000 by default)
  GET /standin/interaction/pages/<page>          the module pages (PAGES below); every page
      takes ?w=&h= (declared size), ?nosize=1 (none) and ?delay_ms= (answered late)
  GET /standin/interaction/files/handout.txt     the handout, as an attachment

  GET    /admin/interactions                     {"modules": the list as set}
  POST   /admin/interactions {"modules": [...]}  another list ("{origin}" allowed; any JSON,
                                                 nulls and broken entries included);
         {"modules": [...], "repeat": n}         the list n times over (codes get "-<i>"),
                                                 sent as it is made
  A reset restores the default list.
"""

import asyncio
import html
import json
import os

from aiohttp import web

from .. import bigpicture, interactions
from ..interactions.icons import IconCache

PAGES_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pages",
                         "interaction")
MAX_DELAY_MS = 120_000

# page -> (title, declared width and height or None)
PAGES = {
    "questionnaire": ("Questionnaire", (640, 480)),
    "notice": ("Notice", None),
    "checkin": ("Check-in", (420, 360)),
    "answercard": ("Answer card", (560, 420)),
    "lottery": ("Lottery", (480, 400)),
    "prizes": ("Prizes", (360, 300)),
    "handout": ("Handouts", (520, 360)),
    "custom": ("Custom page", None),
    "window-loop": ("Windows", (400, 300)),
    "sized": ("Page", None),
}


def _read(name):
    with open(os.path.join(PAGES_DIR, name), encoding="utf-8") as source:
        return source.read()


def _size_attributes(query, declared):
    if query.get("nosize") == "1":
        return ""
    width, height = declared if declared else (None, None)
    width = query.get("w", width)
    height = query.get("h", height)
    text = ""
    for attribute, value in (("data-width", width), ("data-height", height)):
        if value is not None:
            text += ' %s="%s"' % (attribute, html.escape(str(value)))
    return text


async def _delay(request):
    try:
        delay = int(request.query.get("delay_ms", "0"))
    except ValueError:
        delay = 0
    if delay > 0:
        await asyncio.sleep(min(delay, MAX_DELAY_MS) / 1000)


def setup(service):
    state = {"modules": interactions.default_modules(), "repeat": 1}
    icons = IconCache()

    def reset():
        state["modules"] = interactions.default_modules()
        state["repeat"] = 1
    service.on_reset(reset)

    routes = web.RouteTableDef()

    @routes.get("/client/module/list")
    async def module_list(request):
        if not request.query.get("channelId"):
            return web.json_response({"status": "fail", "message": "channelId is missing"})
        origin = "%s://%s" % (request.scheme, request.host)
        modules = interactions.fill_origin(state["modules"], origin)
        if state["repeat"] > 1:
            return await _repeated_list(request, modules, state["repeat"])
        return web.json_response({"status": "success", "data": {"modules": modules}})

    @routes.get("/standin/interaction/icons/{name}")
    async def icon(request):
        name = request.match_info["name"]
        if name == "not-a-picture.png":
            return web.Response(text="<html><body>Not found</body></html>",
                                content_type="text/html")
        if name == "huge.png":
            return await _huge_icon(request)
        if name == "picture.png":
            width, height = bigpicture.size_of(request.query)
            picture = await asyncio.get_running_loop().run_in_executor(
                None, bigpicture.grey_png, width, height)
            return web.Response(body=picture, content_type="image/png")
        if name == "plain":
            name = "checkin.svg"
        data = icons.get(name)
        if data is None:
            raise web.HTTPNotFound(text="no icon " + name)
        kind = "image/png" if name.endswith(".png") else "image/svg+xml"
        return web.Response(body=data, content_type=kind)

    @routes.get("/standin/interaction/pages/{page}")
    async def page(request):
        name = request.match_info["page"]
        if name not in PAGES:
            raise web.HTTPNotFound(text="no page " + name)
        await _delay(request)
        title, declared = PAGES[name]
        text = (_read("page.html").replace("{content}", _read(name + ".html"))
                .replace("{page}", name).replace("{title}", title)
                .replace("{size}", _size_attributes(request.query, declared)))
        return web.Response(text=text, content_type="text/html", charset="utf-8",
                            headers={"Cache-Control": "no-store"})

    @routes.get("/standin/interaction/files/handout.txt")
    async def handout(request):
        return web.Response(body=b"Lesson 12: Fractions\n", content_type="text/plain",
                            headers={"Content-Disposition": 'attachment; filename="handout.txt"'})

    service.api.add_routes(routes)

    async def show(request):
        return web.json_response({"modules": state["modules"]})

    async def change(request):
        try:
            settings = await request.json()
        except ValueError:
            raise web.HTTPBadRequest(text="body is not JSON")
        if not isinstance(settings, dict) or "modules" not in settings:
            raise web.HTTPBadRequest(text='give {"modules": [...]}')
        try:
            repeat = max(1, int(settings.get("repeat", 1)))
        except (TypeError, ValueError):
            raise web.HTTPBadRequest(text="repeat is a count")
        state["modules"] = settings["modules"]
        state["repeat"] = repeat
        return web.json_response({"ok": True})

    service.admin.router.add_get("/admin/interactions", show)
    service.admin.router.add_post("/admin/interactions", change)


async def _repeated_list(request, modules, repeat):
    """The modules repeat times over, each copy's codes ending in "-<copy>", written in
    pieces as they are made, with no Content-Length."""
    response = web.StreamResponse()
    response.content_type = "application/json"
    response.enable_chunked_encoding()
    await response.prepare(request)
    await response.write(b'{"status": "success", "data": {"modules": [')
    piece = []
    for copy in range(repeat):
        for index, module in enumerate(modules):
            entry = dict(module) if isinstance(module, dict) else module
            if isinstance(entry, dict) and isinstance(entry.get("code"), str):
                entry["code"] = "%s-%d" % (entry["code"], copy)
            first = copy == 0 and index == 0
            piece.append(("" if first else ",") + json.dumps(entry))
        if len(piece) >= 1000:
            try:
                await response.write("".join(piece).encode())
            except ConnectionError:
                return response
            piece = []
    try:
        await response.write(("".join(piece) + "]}}").encode())
        await response.write_eof()
    except ConnectionError:
        pass
    return response


async def _huge_icon(request):
    """A PNG signature and then zeros, mb MiB in all, streamed in 64 KiB pieces."""
    try:
        total = max(1, int(request.query.get("mb", "50"))) * 1024 * 1024
    except ValueError:
        total = 50 * 1024 * 1024
    response = web.StreamResponse()
    response.content_type = "image/png"
    if request.query.get("length") != "0":
        response.content_length = total
    else:
        response.enable_chunked_encoding()
    await response.prepare(request)
    first = b"\x89PNG\r\n\x1a\n" + bytes(64 * 1024 - 8)
    rest = bytes(64 * 1024)
    sent = 0
    while sent < total:
        piece = first if sent == 0 else rest
        size = min(len(piece), total - sent)
        await response.write(piece[:size])
        sent += size
    await response.write_eof()
    return response
