"""The document player page the client's document view shows, with the service side of
its player protocol.

Pages (on the web API's listener, the Player host):
  /resp/ppt-h5/latest/page/pptForClient.html   the player page (any query; canEditPaint=1
                                                lets the page draw)
  /resp/ppt-h5/latest/js/player.js              its script
  /resp/ppt-h5/latest/js/qwebchannel.js         its copy of Qt's web channel script, the file
                                                that KORVO_WEB_CHANNEL_SCRIPT names
  /resp/ppt-h5/latest/api/slides?autoId=        a converted document's name and page images
  /resp/ppt-h5/latest/api/commands?after=       the commands for the pages after seq `after`
                                                (-1: none yet, only the last seq); waits up
                                                to 15 s for one

The page reports to the page log (/admin/pages/log, page "player") what it receives
("recv") and what it shows after each change ("state": autoId, pageId, step, zoom, rights).

Admin:
  POST /admin/player/commands {"call": "onMsg" | "onSocketMsg" | "onLogMsg", "text"}
       or {"action": "turnPage", "index"} (the user turns the page in the player)
       or {"action": "nextStep"} (the next animation step of the page)
       every player page runs it once; returns its seq
  GET  /admin/player/commands   the commands given since the last reset
"""

import asyncio
import os

from aiohttp import web

from ..admin import json_object_body as _body
from . import pages

PAGES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pages",
                     "player")
ROOT = "/resp/ppt-h5/latest"
POLL_SECONDS = 15
CALLS = ("onMsg", "onSocketMsg", "onLogMsg")
ACTIONS = ("turnPage", "nextStep")


def _file(name, content_type):
    with open(os.path.join(PAGES, name), encoding="utf-8") as source:
        return web.Response(text=source.read(), content_type=content_type,
                            headers={"Cache-Control": "no-store"})


class Commands:
    """Commands for the player pages. Sequence numbers keep rising across resets, so a
    page that waits from before a reset never misses one."""

    def __init__(self):
        self.entries = []
        self.last = 0
        self.changed = asyncio.Condition()

    def reset(self):
        self.entries.clear()

    async def add(self, command):
        async with self.changed:
            self.last += 1
            self.entries.append(dict(command, seq=self.last))
            self.changed.notify_all()
        return self.last

    async def after(self, seq):
        if seq < 0:
            return []
        async with self.changed:
            try:
                await asyncio.wait_for(
                    self.changed.wait_for(lambda: self.last > seq), POLL_SECONDS)
            except asyncio.TimeoutError:
                pass
            return [entry for entry in self.entries if entry["seq"] > seq]


def setup(service):
    commands = Commands()
    service.on_reset(commands.reset)
    routes = web.RouteTableDef()

    @routes.get(ROOT + "/page/pptForClient.html")
    async def page(request):
        return _file("pptForClient.html", "text/html")

    @routes.get(ROOT + "/js/player.js")
    async def script(request):
        return _file("player.js", "application/javascript")

    @routes.get(ROOT + "/js/qwebchannel.js")
    async def web_channel_script(request):
        return pages.web_channel_script_response()

    @routes.get(ROOT + "/api/slides")
    async def slides(request):
        base = "https://" + service.host("api")
        try:
            auto_id = int(request.query.get("autoId", ""))
        except ValueError:
            return web.json_response({"status": "fail", "message": "autoId is a number"})
        found = [d for d in service.documents.documents.values() if d.auto_id == auto_id]
        if found:
            service.documents.advance(found[0])
        if not found or found[0].status != "normal":
            return web.json_response({"status": "fail", "message": "no such document"})
        document = found[0]
        return web.json_response({"status": "success", "data": {
            "autoId": document.auto_id, "fileId": document.file_id, "name": document.name,
            "totalPage": document.pages, "images": document.images(base, False)}})

    @routes.get(ROOT + "/api/commands")
    async def page_commands(request):
        try:
            after = int(request.query.get("after", "-1"))
        except ValueError:
            after = -1
        entries = await commands.after(after)
        return web.json_response({"commands": entries, "last": commands.last})

    service.api.add_routes(routes)

    async def add_command(request):
        body = await _body(request)
        if body.get("call") not in CALLS and body.get("action") not in ACTIONS:
            raise web.HTTPBadRequest(text="call is one of %s, or action one of %s"
                                     % (", ".join(CALLS), ", ".join(ACTIONS)))
        seq = await commands.add(body)
        return web.json_response({"seq": seq})

    async def list_commands(request):
        return web.json_response(commands.entries)

    service.admin.router.add_post("/admin/player/commands", add_command)
    service.admin.router.add_get("/admin/player/commands", list_commands)
