"""Admin routes of the room, under /admin/room/ on the admin listener."""

import json

from aiohttp import web

from ..admin import json_object_body as _body


def setup(service, room):
    routes = web.RouteTableDef()
    state = room.state

    @routes.get("/admin/room/clients")
    async def clients(request):
        return web.json_response([c.describe() for c in state.clients.values()])

    @routes.get("/admin/room/connections")
    async def connections(request):
        return web.json_response(state.connections)

    @routes.get("/admin/room/received")
    async def received(request):
        since = int(request.query.get("since", 0))
        event = request.query.get("event")
        return web.json_response([r for r in state.received if r["seq"] > since
                                  and (event is None or r["event"] == event)])

    @routes.delete("/admin/room/received")
    async def clear_received(request):
        state.received.clear()
        return web.json_response({"ok": True})

    @routes.get("/admin/room/slides")
    async def slides(request):
        """room id -> autoId, pageId, step of the last slice message, its event and sender."""
        return web.json_response(state.slides)

    @routes.get("/admin/room/stage")
    async def stage(request):
        """room id -> waiting, onStage, invited, rtcIds, rights, master."""
        return web.json_response(state.stages.describe())

    @routes.post("/admin/room/emit")
    async def emit(request):
        """{"event", "data", "to"}: data that is no string goes out as its JSON text
        unless "as_json" is true, which sends it as a JSON value."""
        body = await _body(request)
        data = body.get("data", "")
        if not isinstance(data, str) and not body.get("as_json"):
            data = json.dumps(data)
        sent = await room.emit(body.get("event", "message"), data, body.get("to"))
        return web.json_response({"sent": sent})

    @routes.get("/admin/room/ack-policy")
    async def get_policy(request):
        return web.json_response(state.describe_policies())

    @routes.post("/admin/room/ack-policy")
    async def set_policy(request):
        """One policy (see AckPolicy), or {"sequence": [policy, ...]} applied in turn."""
        body = await _body(request)
        try:
            state.set_policies(body["sequence"] if "sequence" in body else [body])
        except (ValueError, TypeError, KeyError) as error:
            raise web.HTTPBadRequest(text=str(error))
        return web.json_response(state.describe_policies())

    @routes.post("/admin/room/drop")
    async def drop(request):
        body = await _body(request)
        try:
            dropped = await room.drop(body.get("how", "cut"), body.get("to"))
        except ValueError as error:
            raise web.HTTPBadRequest(text=str(error))
        return web.json_response({"dropped": dropped})

    @routes.get("/admin/room/listed")
    async def listed(request):
        """room id -> the participants listed without a connection."""
        return web.json_response({room_id: list(crowd.values())
                                  for room_id, crowd in state.listed_only.items()})

    @routes.post("/admin/room/listed")
    async def set_listed(request):
        """{"roomId", "add": n, "prefix": "crowd-", "userType": "student"} lists n more
        participants ("<prefix><number>", nick "<Prefix> <number>") after the connected
        ones; {"roomId", "remove": [userId, ...]} takes some out. With "at_page": p the
        change waits until page p of the room's users list is asked for, and is made just
        before that page is answered (people who come and go while a listing is on its
        way). Answers the room's listed participants as they are now."""
        body = await _body(request)
        room_id = str(body.get("roomId", ""))
        if "at_page" in body:
            state.listed_later.append((room_id, int(body["at_page"]), body))
            crowd = state.listed_only.get(room_id, {})
        else:
            crowd = state.change_listed(room_id, body)
        return web.json_response(list(crowd.values()))

    @routes.post("/admin/room/tokens/expire")
    async def expire_tokens(request):
        state.expire_tokens()
        return web.json_response({"ok": True})

    @routes.post("/admin/room/settings")
    async def settings(request):
        body = await _body(request)
        if "require_token" in body:
            state.require_token = bool(body["require_token"])
        return web.json_response({"require_token": state.require_token})

    service.admin.add_routes(routes)
