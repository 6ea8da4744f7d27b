"""Admin routes of the RTC room, under /admin/rtc/ on the admin listener: simulated remote
users, the CDN push's fate, faults, and what the clients published."""

from aiohttp import web

from ..room.admin import _body
from . import state as rtc

TRACKS = {"audio": rtc.TRACK_AUDIO, "video": rtc.TRACK_VIDEO, 1: rtc.TRACK_AUDIO,
          2: rtc.TRACK_VIDEO}
PUSH_ACTIONS = {"restore": rtc.RTMP_RUNNING, "running": rtc.RTMP_RUNNING,
                "fail": rtc.RTMP_FAILURE, "lost": rtc.RTMP_LOST, "idle": rtc.RTMP_IDLE}


def _room(server, body):
    room_id = body.get("roomId")
    if not isinstance(room_id, str) or not room_id:
        raise web.HTTPBadRequest(text="roomId is a non-empty text")
    return server.state.room(room_id)


async def simulate(server, room, body):
    """One action of a simulated remote user; returns the user's state afterwards."""
    uid, action = body.get("uid"), body.get("action")
    if not isinstance(uid, str) or not uid:
        raise web.HTTPBadRequest(text="uid is a non-empty text")
    user = room.users.get(uid)
    if action == "join":
        if not user:
            user = room.users[uid] = rtc.SimUser(uid)
            await server.broadcast(room, "user_join", uid=uid)
        return user.describe()
    if not user:
        raise web.HTTPNotFound(text="no simulated user %s in room %s" % (uid, room.room_id))
    media_type = int(body.get("mediaType", 1))
    if action == "publish":
        stream = {"video": bool(body.get("video", True)), "audio": bool(body.get("audio", True))}
        user.streams[media_type] = stream
        await server.broadcast(room, "remote_publish", uid=uid, mediaType=media_type,
                               muteVideo=user.mutes["video"], muteAudio=user.mutes["audio"],
                               **stream)
    elif action == "unpublish":
        if user.streams.pop(media_type, None) is not None:
            await server.broadcast(room, "remote_unpublish", uid=uid, mediaType=media_type)
    elif action == "mute":
        track = TRACKS.get(body.get("track"))
        if track is None:
            raise web.HTTPBadRequest(text='track is "audio" or "video"')
        mute = bool(body.get("mute", True))
        user.mutes["audio" if track == rtc.TRACK_AUDIO else "video"] = mute
        await server.broadcast(room, "remote_mute", uid=uid, mediaType=media_type, track=track,
                               mute=mute)
    elif action == "volume":
        user.volume = int(body.get("volume", 0))
    elif action == "leave":
        del room.users[uid]
        await server.broadcast(room, "user_leave", uid=uid, reason=int(body.get("reason", 0)))
        return {"uid": uid, "left": True}
    else:
        raise web.HTTPBadRequest(text="action is join, publish, unpublish, mute, volume or leave")
    return user.describe()


def setup(service, server):
    routes = web.RouteTableDef()
    state = server.state

    @routes.get("/admin/rtc/rooms")
    async def rooms(request):
        return web.json_response({room_id: room.describe()
                                  for room_id, room in state.rooms.items()})

    @routes.get("/admin/rtc/rooms/{room}")
    async def one_room(request):
        """A room nobody joined yet is an empty one."""
        room_id = request.match_info["room"]
        room = state.rooms.get(room_id) or rtc.Room(room_id)
        return web.json_response(room.describe())

    @routes.get("/admin/rtc/log")
    async def log(request):
        q = request.query
        since = int(q.get("since", 0))
        return web.json_response([
            entry for entry in state.log
            if entry["seq"] > since
            and ("roomId" not in q or entry["roomId"] == q["roomId"])
            and ("op" not in q or entry["message"].get("op") == q["op"])])

    @routes.get("/admin/rtc/settings")
    async def get_settings(request):
        return web.json_response(state.settings.describe())

    @routes.post("/admin/rtc/settings")
    async def set_settings(request):
        state.settings.update(await _body(request))
        return web.json_response(state.settings.describe())

    @routes.post("/admin/rtc/user")
    async def user(request):
        body = await _body(request)
        return web.json_response(await simulate(server, _room(server, body), body))

    @routes.post("/admin/rtc/push")
    async def push(request):
        """{"roomId", "action": fail|lost|restore|idle (or "state"), "url", "code"}: the CDN
        relay of the room's pushes reaches that state; the pushing client hears it."""
        body = await _body(request)
        room = _room(server, body)
        new_state = PUSH_ACTIONS.get(body.get("action"), body.get("state"))
        if not isinstance(new_state, int):
            raise web.HTTPBadRequest(text="action is fail, lost, restore or idle")
        urls = [body["url"]] if body.get("url") else list(room.pushes)
        for url in urls:
            push = room.pushes.get(url)
            if push is not None:
                push["state"] = "running" if new_state == rtc.RTMP_RUNNING else "failed"
            by = room.members.get(push["by"]) if push else None
            for member in ([by] if by else room.members.values()):
                await server.send(member, "rtmp_state", state=new_state, url=url,
                                  code=int(body.get("code", 0)))
        return web.json_response({"urls": urls, "state": new_state})

    @routes.post("/admin/rtc/emit")
    async def emit(request):
        """{"roomId", "event": {"ev": ..., ...}, "to": user id or all}"""
        body = await _body(request)
        room = _room(server, body)
        event = dict(body.get("event") or {})
        name = event.pop("ev", None)
        if not name:
            raise web.HTTPBadRequest(text='event is an object with "ev"')
        targets = [room.members[body["to"]]] if body.get("to") in room.members \
            else list(room.members.values())
        for member in targets:
            await server.send(member, name, **event)
        return web.json_response({"sent": len(targets)})

    @routes.post("/admin/rtc/drop")
    async def drop(request):
        """{"roomId", "uid"?, "refuse_connections"?}: the room cuts its clients' connections
        (a room that drops mid-stream); the next connections may be refused too."""
        body = await _body(request)
        room = _room(server, body)
        state.settings.refuse_connections = int(body.get("refuse_connections", 0))
        dropped = []
        for member in list(room.members.values()):
            if body.get("uid") in (None, member.user_id):
                dropped.append(member.user_id)
                await member.connection.close(message=b"room dropped")
        return web.json_response({"dropped": dropped})

    @routes.post("/admin/rtc/kick")
    async def kick(request):
        body = await _body(request)
        room = _room(server, body)
        member = room.members.get(body.get("uid"))
        if not member:
            raise web.HTTPNotFound(text="no such member")
        await server.send(member, "kickoff", code=int(body.get("code", 0)))
        await member.connection.close(message=b"kicked")
        # One who is thrown out pushes nothing more: the CDN relay of that user's mixes ends.
        for url, push in list(room.pushes.items()):
            if push.get("by") == member.user_id:
                del room.pushes[url]
        return web.json_response({"kicked": member.user_id})

    service.admin.add_routes(routes)
