"""The room's HTTPS requests on the chat API host: the two participant lists. (The chat
token comes from the sign-in module.)"""

from aiohttp import web


def setup(service, room):
    routes = web.RouteTableDef()

    @routes.get("/front/listUsers")
    async def list_users(request):
        room_id = request.query.get("roomId", "")
        users = [u for u in room.state.logged_in_users() if u.get("roomId") in ("", room_id)]
        return web.json_response({"count": len(users), "userlist": users})

    @routes.get("/front/getInteractStatus")
    async def interact_status(request):
        return web.json_response({"joinList": [], "waitList": [], "master": ""})

    service.api.add_routes(routes)
