"""The RTC room's WebSocket endpoint (/rtc): one JSON message per text frame.

Client to room ("op"): join {appId, roomId, userId, token, rejoin, sdk}, leave,
publish {mediaType, video, audio}, unpublish {mediaType}, mute {track 1 audio / 2 video,
mute}, subscribe {uid, mediaType}, profile {width, height, fps, bitrate},
push_add {url, mix}, push_remove {url}, mix_update {url, mix}, stats {video, audio}.

Room to client ("ev"): join_result {code, msg, userId, roomId, users: who else is in the
room}, leave_result, publish_result, unpublish_result,
mute_result, subscribe_result, user_join, user_leave, remote_publish, remote_unpublish,
remote_mute, remote_volume, network_quality, rtmp_state, mix_result, kickoff, warning,
error.
"""

import asyncio
import json

from aiohttp import WSMsgType, web

from . import state as rtc

JOIN_SUCCESS = (rtc.SUCCESS, rtc.CODE_REPEATED)


# The credentials the sign-in module hands out, per vendor: the app id of a room and the
# token's prefix (the room and, for TRTC and Agora, the user follow it).
VENDOR_CREDENTIALS = (
    (lambda room: "ucloud-" + room, lambda room, uid: "ucloud-token-%s-" % room, False),
    (lambda room: "1400188366", lambda room, uid: "trtc-sign-%s-%s" % (room, uid), True),
    (lambda room: "agora-" + room, lambda room, uid: "agora-key-%s-%s" % (room, uid), True),
)


def credentials_fit(join):
    """Whether a join carries the credentials the sign-in module hands out for its room:
    UCloud app id "ucloud-<room>" with a token "ucloud-token-<room>-<uid>"; TRTC app id
    "1400188366" with the signature "trtc-sign-<room>-<uid>"; Agora app id "agora-<room>"
    with the key "agora-key-<room>-<uid>" (numeric user ids)."""
    room, app_id, token = join.get("roomId", ""), join.get("appId", ""), join.get("token", "")
    uid = join.get("userId", "")
    if not room:
        return False
    for app_of, token_of, exact in VENDOR_CREDENTIALS:
        if app_id != app_of(room):
            continue
        expected = token_of(room, uid)
        if exact:
            return bool(uid) and token == expected
        return token.startswith(expected) and len(token) > len(expected)
    return False


class RtcRoomServer:
    def __init__(self):
        self.state = rtc.RtcState()
        self.tasks = set()
        self.sockets = set()

    async def close_all(self, app=None):
        """At shutdown: every client's connection ends, so no handler holds the stop."""
        for ws in list(self.sockets):
            await ws.close(message=b"service stopping")

    # --- sending --------------------------------------------------------------------------

    async def send(self, member, event, **data):
        data["ev"] = event
        try:
            await member.connection.send_str(json.dumps(data))
        except (ConnectionError, RuntimeError):
            pass

    async def broadcast(self, room, event, skip=None, **data):
        for member in list(room.members.values()):
            if member is not skip:
                await self.send(member, event, **data)

    def later(self, delay_ms, coroutine):
        async def run():
            await asyncio.sleep(delay_ms / 1000.0)
            await coroutine
        task = asyncio.ensure_future(run())
        self.tasks.add(task)
        task.add_done_callback(self.tasks.discard)

    # --- what a joining client learns of the room --------------------------------------------

    async def introduce(self, member, room):
        for user in room.users.values():
            await self.send(member, "user_join", uid=user.uid)
            for media_type, stream in user.streams.items():
                await self.send(member, "remote_publish", uid=user.uid, mediaType=media_type,
                                muteVideo=user.mutes["video"], muteAudio=user.mutes["audio"],
                                **stream)
            for track, name in ((rtc.TRACK_AUDIO, "audio"), (rtc.TRACK_VIDEO, "video")):
                if user.mutes[name]:
                    await self.send(member, "remote_mute", uid=user.uid, mediaType=1,
                                    track=track, mute=True)
        for other in room.members.values():
            if other is member:
                continue
            await self.send(member, "user_join", uid=other.user_id)
            for media_type, stream in other.published.items():
                await self.send(member, "remote_publish", uid=other.user_id,
                                mediaType=media_type, **stream)

    # --- the WebSocket ----------------------------------------------------------------------

    async def handle(self, request):
        ws = web.WebSocketResponse(heartbeat=None)
        await ws.prepare(request)
        self.sockets.add(ws)
        settings = self.state.settings
        if settings.refuse_connections > 0:
            settings.refuse_connections -= 1
            await ws.close(message=b"room unavailable")
            return ws
        session = {"member": None, "room": None}
        reporter = asyncio.ensure_future(self.report(ws, session))
        try:
            async for frame in ws:
                if frame.type != WSMsgType.TEXT:
                    continue
                try:
                    message = json.loads(frame.data)
                except ValueError:
                    continue
                if isinstance(message, dict):
                    await self.on_message(ws, session, message)
        finally:
            self.sockets.discard(ws)
            reporter.cancel()
            await self.depart(session)
        return ws

    async def report(self, ws, session):
        """Network quality of the client and the volumes of the publishing users."""
        while True:
            await asyncio.sleep(self.state.settings.report_interval_ms / 1000.0)
            member, room = session["member"], session["room"]
            if not member:
                continue
            await self.send(member, "network_quality", uid=member.user_id, kind=1,
                            quality=self.state.settings.quality)
            for user in room.users.values():
                if user.streams and not user.mutes["audio"]:
                    await self.send(member, "remote_volume", uid=user.uid, volume=user.volume)

    async def depart(self, session):
        member, room = session["member"], session["room"]
        session["member"] = None
        if not member or room.members.get(member.user_id) is not member:
            return
        del room.members[member.user_id]
        await self.broadcast(room, "user_leave", uid=member.user_id, reason=0)

    async def on_message(self, ws, session, message):
        op = message.get("op", "")
        member, room = session["member"], session["room"]
        if op != "stats":
            logged = dict(message)
            if "token" in logged:
                logged["token"] = "(%d characters)" % len(logged["token"])
            self.state.record(room.room_id if room else message.get("roomId", ""),
                              member.user_id if member else message.get("userId", ""), logged)
        if op == "join":
            await self.join(ws, session, message)
            return
        if not member:
            return
        handler = getattr(self, "op_" + op, None)
        if handler:
            await handler(member, room, message)

    async def join(self, ws, session, message):
        settings = self.state.settings
        member = rtc.Member(ws, message)
        code, text = rtc.SUCCESS, "ok"
        if settings.refuse_join is not None:
            code, text = int(settings.refuse_join), "join refused"
        elif not credentials_fit(message):
            code, text = rtc.CODE_AUTH, "app id or token refused"
        room = self.state.room(member.room_id) if member.room_id else None
        if code == rtc.SUCCESS:
            old = room.members.get(member.user_id)
            if old and old.connection is not ws:
                await old.connection.close(message=b"joined elsewhere")
            room.members[member.user_id] = member
            session["member"], session["room"] = member, room
        # Who is in the room besides the joiner: after a drop, a client forgets whoever is
        # not listed (they left while it was away); the introductions follow.
        present = sorted(set(room.users) | (set(room.members) - {member.user_id})) \
            if code == rtc.SUCCESS else []
        await self.send(member, "join_result", code=code, msg=text, userId=member.user_id,
                        roomId=member.room_id, users=present)
        if code == rtc.SUCCESS:
            await self.introduce(member, room)
            await self.broadcast(room, "user_join", skip=member, uid=member.user_id)

    # --- the client's operations --------------------------------------------------------------

    async def op_leave(self, member, room, message):
        await self.send(member, "leave_result", code=rtc.SUCCESS, msg="ok",
                        userId=member.user_id, roomId=room.room_id)
        session_member = room.members.get(member.user_id)
        if session_member is member:
            del room.members[member.user_id]
            await self.broadcast(room, "user_leave", uid=member.user_id, reason=0)

    async def op_publish(self, member, room, message):
        media_type = int(message.get("mediaType", 1))
        queue = self.state.settings.publish_result
        code = int(queue.pop(0)) if queue else rtc.SUCCESS
        if code in (rtc.SUCCESS, rtc.CODE_REPEATED, 5009):
            stream = {"video": bool(message.get("video")), "audio": bool(message.get("audio"))}
            member.published[media_type] = stream
            await self.broadcast(room, "remote_publish", skip=member, uid=member.user_id,
                                 mediaType=media_type, **stream)
        await self.send(member, "publish_result", code=code,
                        msg="ok" if code == rtc.SUCCESS else "publish failed",
                        mediaType=media_type)

    async def op_unpublish(self, member, room, message):
        media_type = int(message.get("mediaType", 1))
        member.published.pop(media_type, None)
        await self.send(member, "unpublish_result", code=rtc.SUCCESS, msg="ok",
                        mediaType=media_type)
        await self.broadcast(room, "remote_unpublish", skip=member, uid=member.user_id,
                             mediaType=media_type)

    async def op_mute(self, member, room, message):
        track, mute = int(message.get("track", 0)), bool(message.get("mute"))
        name = "audio" if track == rtc.TRACK_AUDIO else "video"
        member.mutes[name] = mute
        await self.send(member, "mute_result", code=rtc.SUCCESS, msg="ok", track=track,
                        mute=mute)
        if member.publishing():
            await self.broadcast(room, "remote_mute", skip=member, uid=member.user_id,
                                 mediaType=1, track=track, mute=mute)

    async def op_subscribe(self, member, room, message):
        uid, media_type = message.get("uid", ""), int(message.get("mediaType", 1))
        stream = None
        if uid in room.users:
            stream = room.users[uid].streams.get(media_type)
        elif uid in room.members:
            stream = room.members[uid].published.get(media_type)
        settings = self.state.settings
        if stream is None:
            code, text = rtc.CODE_NO_STREAM, "no such stream"
        elif settings.subscribe_fail > 0:
            settings.subscribe_fail -= 1
            code, text = rtc.CODE_SUBSCRIBE_FAILED, "subscribe failed"
        else:
            code, text = rtc.SUCCESS, "ok"
            member.subscriptions.add((uid, media_type))
        await self.send(member, "subscribe_result", code=code, msg=text, uid=uid,
                        mediaType=media_type, **(stream or {}))

    async def op_profile(self, member, room, message):
        member.profile = {k: message.get(k) for k in ("width", "height", "fps", "bitrate")}

    async def op_stats(self, member, room, message):
        member.stats = {"video": message.get("video", {}), "audio": message.get("audio", {})}
        member.stats_history = (member.stats_history + [(rtc.now_ms(), member.stats)])[-20:]
        for user in room.users.values():
            user.receive(member)

    async def op_push_add(self, member, room, message):
        url = message.get("url", "")
        room.mixes.append({"op": "add", "url": url, "by": member.user_id,
                           "mix": message.get("mix"), "t": rtc.now_ms()})
        settings = self.state.settings
        result = int(settings.push_result)
        room.pushes[url] = {"state": "starting", "mix": message.get("mix"),
                            "by": member.user_id}

        async def answer():
            push = room.pushes.get(url)
            if not push:
                return
            push["state"] = "running" if result == rtc.RTMP_RUNNING else "failed"
            await self.send(member, "rtmp_state", state=result, url=url, code=0)
        self.later(settings.push_delay_ms, answer())

    async def op_push_remove(self, member, room, message):
        url = message.get("url", "")
        room.pushes.pop(url, None)
        await self.send(member, "rtmp_state", state=rtc.RTMP_IDLE, url=url, code=0)

    async def op_mix_update(self, member, room, message):
        url = message.get("url", "")
        room.mixes.append({"op": "update", "url": url, "by": member.user_id,
                           "mix": message.get("mix"), "t": rtc.now_ms()})
        if url in room.pushes:
            room.pushes[url]["mix"] = message.get("mix")
        await self.send(member, "mix_result", cmd=1, code=rtc.SUCCESS, msg="ok")
