"""The socket.io server of the room and its handler tables.

EVENT_HANDLERS maps a socket.io event name to handler(room, client, data) and
MESSAGE_HANDLERS maps the "EVENT" member of a "message" payload to handler(room, client,
payload); a handler may be a coroutine. Both only act on the room (forward, record);
acknowledgements follow the room's policy, whatever the handler does. Later behaviour is
added by putting handlers into these tables (register_event / register_message).
"""

import asyncio
import json
from urllib.parse import parse_qs

import socketio

from ..rules import abort_with_reset
from .state import RoomState, Client

EVENT_HANDLERS = {}
MESSAGE_HANDLERS = {}


def register_event(name):
    def add(handler):
        EVENT_HANDLERS[name] = handler
        return handler
    return add


def register_message(event):
    def add(handler):
        MESSAGE_HANDLERS[event] = handler
        return handler
    return add


def user_of_login(payload):
    """The participant record the users list reports for a LOGIN payload."""
    return {
        "userId": str(payload.get("userId", "")),
        "nick": payload.get("nick", ""),
        "userType": payload.get("userType", ""),
        "uid": str(payload.get("userId", "")),
        "pic": payload.get("pic", ""),
        "actor": payload.get("actor", ""),
        "roomId": payload.get("roomId", ""),
        "classStatus": {"banned": 0},
    }


@register_message("LOGIN")
async def on_login(room, client, payload):
    client.login = user_of_login(payload)


async def on_message(room, client, data):
    payload = json.loads(data) if isinstance(data, str) else None
    if not isinstance(payload, dict):
        return
    handler = MESSAGE_HANDLERS.get(payload.get("EVENT"))
    if handler:
        await _call(handler, room, client, payload)


EVENT_HANDLERS["message"] = on_message


async def _call(handler, *args):
    result = handler(*args)
    if asyncio.iscoroutine(result):
        await result


def _is_login(event, data):
    if event != "message" or not isinstance(data, str):
        return False
    try:
        return json.loads(data).get("EVENT") == "LOGIN"
    except (ValueError, AttributeError):
        return False


class Room:
    def __init__(self, issued_tokens):
        self.state = RoomState(issued_tokens)
        self.sio = socketio.AsyncServer(async_mode="aiohttp", cors_allowed_origins="*",
                                        logger=False, engineio_logger=False)
        self.sio.on("connect", self._connect)
        self.sio.on("disconnect", self._disconnect)
        self.sio.on("*", self._event)

    def attach(self, app):
        self.sio.attach(app)
        app.on_shutdown.append(self._shutdown)

    # --- socket.io handlers -----------------------------------------------------------

    async def _connect(self, sid, environ, auth=None):
        query = parse_qs(environ.get("QUERY_STRING", ""))
        token = query.get("token", [None])[0]
        accepted = self.state.token_accepted(token)
        self.state.connections.append({"sid": sid, "token": token, "accepted": accepted,
                                       "query": environ.get("QUERY_STRING", "")})
        if not accepted:
            raise socketio.exceptions.ConnectionRefusedError("token rejected")
        self.state.clients[sid] = Client(sid, environ, token)

    async def _disconnect(self, sid):
        self.state.clients.pop(sid, None)

    async def _event(self, event, sid, *args):
        client = self.state.clients.get(sid)
        data = args[0] if args else None
        policy = self.state.take_policy(event, _is_login(event, data), data)
        # Recorded before anything awaits, so the record keeps the order of arrival.
        self.state.record(sid, event, args, policy.mode)
        handler = EVENT_HANDLERS.get(event)
        if handler and client:
            try:
                await _call(handler, self, client, data)
            except ValueError:
                pass
        if policy.mode == "none":
            return self.sio.not_handled
        if policy.mode == "nonstring":
            return 1
        if policy.mode == "late":
            await asyncio.sleep(policy.delay_ms / 1000)
        return policy.reply

    # --- for the admin API and other modules -----------------------------------------

    def sids(self, target=None):
        if target in (None, "", "all"):
            return list(self.state.clients)
        return [target] if target in self.state.clients else []

    async def emit(self, event, data, to=None):
        sent = self.sids(to)
        for sid in sent:
            await self.sio.emit(event, data, to=sid)
        return sent

    async def drop(self, how, to=None):
        """cut: the TCP connection ends without a close handshake; close: the engine
        connection is closed cleanly; namespace: only the namespace is disconnected."""
        dropped = self.sids(to)
        for sid in dropped:
            if how == "namespace":
                await self.sio.disconnect(sid)
            elif how == "close":
                eio_sid = self.sio.manager.eio_sid_from_sid(sid, "/")
                if eio_sid:
                    await self.sio.eio.disconnect(eio_sid)
            elif how == "cut":
                self._cut(self.state.clients[sid])
            else:
                raise ValueError("how is cut, close or namespace")
        return dropped

    @staticmethod
    def _cut(client):
        request = client.environ.get("aiohttp.request")
        if request is not None:
            abort_with_reset(request)

    async def _shutdown(self, app):
        for sid in list(self.state.clients):
            eio_sid = self.sio.manager.eio_sid_from_sid(sid, "/")
            if eio_sid:
                await self.sio.eio.disconnect(eio_sid)
