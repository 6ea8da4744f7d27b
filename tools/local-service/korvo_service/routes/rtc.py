"""The local RTC room on a plain WebSocket listener of its own ("rtc", 127.0.0.1 only):
the stand-in RTC SDKs join it instead of a vendor's cloud. Its host is "RtcRoom" in the
endpoints file; its admin routes live under /admin/rtc/."""

from aiohttp import web

from ..rtcroom import admin
from ..rtcroom.server import RtcRoomServer


def setup(service):
    server = RtcRoomServer()
    app = web.Application()
    app.router.add_get("/rtc", server.handle)
    app.on_shutdown.append(server.close_all)
    service.add_listener("rtc", app, use_tls=False)
    service.endpoints["RtcRoom"] = service.host("rtc")
    service.rtc = server
    admin.setup(service, server)
    service.on_reset(server.state.reset)
