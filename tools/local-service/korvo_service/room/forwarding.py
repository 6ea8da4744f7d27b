"""Forwarding of room messages between the clients of one room, as docs/room-protocol.md
describes it: each message goes, as the same JSON text, to the clients it concerns, so
two clients in one room see each other's commands. The stage messages and commands also
update the room's stage (stage.py) before they go out. Importing the module installs it.
"""

import json

from . import server

MASTER_TYPES = ("teacher",)


def _room_of(client):
    return (client.login or {}).get("roomId", "")


def _members(room, client, include_sender):
    """Logged-in clients of the sender's room."""
    room_id = _room_of(client)
    return [c for c in room.state.clients.values()
            if c.login is not None and _room_of(c) == room_id
            and (include_sender or c.sid != client.sid)]


def _masters(room, client):
    return [c for c in _members(room, client, False)
            if c.login.get("userType") in MASTER_TYPES]


def _stage(room, client):
    return room.state.stages.of(_room_of(client))


def _sender_id(client):
    return str((client.login or {}).get("userId", ""))


def _by_user(room, client, user_id):
    return [c for c in _members(room, client, True) if c.login.get("userId") == user_id]


async def _send(room, clients, event, payload):
    text = payload if isinstance(payload, str) else json.dumps(payload)
    for c in clients:
        await room.sio.emit(event, text, to=c.sid)


def _parse(data):
    try:
        payload = json.loads(data) if isinstance(data, str) else None
    except ValueError:
        return None
    return payload if isinstance(payload, dict) else None


def _user_id(payload, key):
    inner = payload.get(key)
    return str(inner.get("userId", "")) if isinstance(inner, dict) else ""


async def on_message(room, client, data):
    await _original_on_message(room, client, data)
    payload = _parse(data)
    if payload is None or client.login is None:
        return
    kind = payload.get("EVENT")
    if kind == "LOGIN":
        others = _members(room, client, False)
        await _send(room, others, "message",
                    {"EVENT": "LOGIN", "onlineUserNumber": len(others) + 1,
                     "user": client.login})
    elif kind == "MuteUserMedia":
        await _send(room, _by_user(room, client, str(payload.get("userId", ""))),
                    "MuteUserMedia", data)
    elif kind == "MUTE_USER_MEDIA":
        for c in _members(room, client, False):
            if c.login.get("userType") not in MASTER_TYPES:
                await _send(room, [c], "MuteUserMedia",
                            {"userId": c.login.get("userId", ""),
                             "type": payload.get("type", "audio"),
                             "mute": payload.get("mute", False)})
    elif kind in ("TEACHER_SET_PERMISSION", "ADD_SHIELD", "REMOVE_SHIELD", "KICK"):
        _note_command(_stage(room, client), kind, payload)
        await _send(room, _members(room, client, True), "message", data)
        if kind == "KICK":
            for c in _by_user(room, client, _user_id(payload, "user")):
                await room.sio.disconnect(c.sid)
    elif payload.get("emitMode") == 1:
        await _send(room, _members(room, client, False), "message", data)
    else:
        await _send(room, _members(room, client, True), "message", data)


def _note_command(stage, kind, payload):
    if kind == "TEACHER_SET_PERMISSION":
        stage.permission(payload)
    elif kind in ("ADD_SHIELD", "REMOVE_SHIELD"):
        data = payload.get("data")
        if isinstance(data, dict) and data.get("userId"):
            stage.shield(str(data["userId"]), kind == "ADD_SHIELD")
    elif kind == "KICK":
        stage.kick(_user_id(payload, "user"))


async def on_join_request(room, client, data):
    payload = _parse(data)
    if payload is not None and client.login is not None:
        _stage(room, client).join_request(_sender_id(client), payload)
    await _send(room, _masters(room, client), "joinRequest", data)


async def on_join_response(room, client, data):
    payload = _parse(data) or {}
    if client.login is not None:
        _stage(room, client).join_response(payload)
    await _send(room, _by_user(room, client, _user_id(payload, "user")), "joinResponse", data)


async def on_join_answer(room, client, data):
    payload = _parse(data)
    if payload is not None and client.login is not None:
        _stage(room, client).join_answer(_sender_id(client), payload)
    await _send(room, _masters(room, client), "joinAnswer", data)


async def on_join_leave(room, client, data):
    payload = _parse(data)
    if payload is not None and client.login is not None:
        _stage(room, client).join_leave(payload)
    await _send_to_others(room, client, "joinLeave", data)


async def on_switch_view(room, client, data):
    payload = _parse(data)
    if payload is not None and client.login is not None:
        _stage(room, client).switch_view(payload)
    await _send_to_others(room, client, "switchView", data)


async def _send_to_others(room, client, event, data):
    if client.login is not None:
        await _send(room, _members(room, client, False), event, data)


_original_on_message = server.EVENT_HANDLERS["message"]
server.EVENT_HANDLERS["message"] = on_message
server.EVENT_HANDLERS["joinRequest"] = on_join_request
server.EVENT_HANDLERS["joinResponse"] = on_join_response
server.EVENT_HANDLERS["joinAnswer"] = on_join_answer
server.EVENT_HANDLERS["joinLeave"] = on_join_leave
server.EVENT_HANDLERS["switchView"] = on_switch_view
