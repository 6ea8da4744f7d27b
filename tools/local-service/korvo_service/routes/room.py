"""The socket.io room on a listener of its own (TLS with the service's certificate), its
participant-list requests on the web API, and its admin routes.

The room accepts the chat tokens the sign-in module hands out. Its host is written to the
endpoints file as "Chat"; the sign-in reply names it as the chat domain and the web API's
host as the chat API domain.
"""

from aiohttp import web

from ..room import admin, forwarding, http, slides  # noqa: F401 (both install themselves)
from ..room.server import Room


def setup(service):
    def issued_tokens():
        signin = getattr(service, "signin", None)
        return signin.chat_tokens if signin else {}

    room = Room(issued_tokens)
    app = web.Application()
    room.attach(app)
    service.add_listener("room", app, use_tls=True)
    service.endpoints["Chat"] = service.host("room")
    service.endpoints["ChatApi"] = service.host("api")
    service.room = room
    http.setup(service, room)
    admin.setup(service, room)
    service.on_reset(room.state.reset)
