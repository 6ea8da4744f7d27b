"""The room's HTTPS requests: the chat token and the two participant lists."""

from aiohttp import web


def setup(service, room):
    routes = web.RouteTableDef()

    @routes.get("/live/v3/channel/common/get-chat-token")
    async def chat_token(request):
        q = request.query
        token = room.state.issue_token(q.get("channelId", ""), q.get("userId", ""),
                                       q.get("role", ""))
        return web.json_response({"code": 200, "status": "success", "data": {"token": token}})

    @routes.get("/front/listUsers")
    async def list_users(request):
        room_id = request.query.get("roomId", "")
        users = [u for u in room.state.logged_in_users() if u.get("roomId") in ("", room_id)]
        return web.json_response({"count": len(users), "userlist": users})

    @routes.get("/front/getInteractStatus")
    async def interact_status(request):
        return web.json_response({"joinList": [], "waitList": [], "master": ""})

    service.api.add_routes(routes)
