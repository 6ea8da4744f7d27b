"""The room's HTTPS requests on the chat API host: the participant lists, the connect list,
the user search and the reset of rights. (The chat token comes from the sign-in module;
the reset's sign is checked by the service, signs.SIGNED_REQUESTS.)"""

import itertools
import json

from aiohttp import web


def _number(text, default):
    try:
        value = int(text)
    except (TypeError, ValueError):
        return default
    return value if value > 0 else default


def setup(service, room):
    routes = web.RouteTableDef()

    def users_of(room_id):
        return [u for u in room.state.logged_in_users() if u.get("roomId") in ("", room_id)]

    @routes.get("/front/listUsers")
    async def list_users(request):
        """One page: "page" (from 1) of "len" users, all of them when len is missing or
        not a positive number; "count" is the whole room's."""
        room_id = request.query.get("roomId", "")
        page, length = _number(request.query.get("page"), 1), _number(request.query.get("len"), 0)
        room.state.change_listed_for_page(room_id, page)
        count, users = room.state.room_users(room_id)
        if length > 0:
            users = itertools.islice(users, (page - 1) * length, page * length)
        return web.json_response({"count": count, "userlist": list(users)})

    @routes.get("/front/getInteractStatus")
    async def interact_status(request):
        room_id = request.query.get("roomId", "")
        users = {u.get("userId"): u for u in users_of(room_id)}
        return web.json_response(room.state.stages.peek(room_id).interact_status(users))

    @routes.get("/front/searchUserList")
    async def search_user_list(request):
        # Each hit travels as the JSON text of its user object.
        wanted = request.query.get("nick", "").casefold()
        hits = [u for u in users_of(request.query.get("roomId", ""))
                if wanted in str(u.get("nick", "")).casefold()]
        return web.json_response({"data": [json.dumps(u) for u in hits]})

    @routes.post("/front/deletePermission")
    async def delete_permission(request):
        form = await request.post()
        room.state.stages.of(form.get("roomId", "")).reset_rights()
        return web.json_response({"code": 200, "msg": "ok"})

    service.api.add_routes(routes)
