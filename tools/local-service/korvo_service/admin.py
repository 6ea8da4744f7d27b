"""The admin API (plain HTTP on 127.0.0.1): reset, rules, recorded requests, sign mode."""

from aiohttp import web

from .rules import RuleError
from .signs import MODES


async def json_object_body(request):
    """The request's JSON object body, for the areas' admin routes; 400 otherwise."""
    body = await _json_body(request)
    if not isinstance(body, dict):
        raise web.HTTPBadRequest(text="body is not a JSON object")
    return body


async def _json_body(request):
    try:
        return await request.json()
    except ValueError:
        raise web.HTTPBadRequest(text="body is not JSON")


def setup(service):
    routes = web.RouteTableDef()

    @routes.get("/admin/status")
    async def status(request):
        return web.json_response(dict(service.describe(), sign_check=service.signs.mode))

    @routes.post("/admin/reset")
    async def reset(request):
        service.reset()
        return web.json_response({"ok": True})

    @routes.get("/admin/rules")
    async def list_rules(request):
        return web.json_response([rule.settings for rule in service.rules.rules])

    @routes.post("/admin/rules")
    async def add_rule(request):
        settings = await _json_body(request)
        all_settings = settings if isinstance(settings, list) else [settings]
        try:
            added = [service.rules.add(one).settings for one in all_settings]
        except (RuleError, ValueError, TypeError) as error:
            raise web.HTTPBadRequest(text=str(error))
        return web.json_response(added)

    @routes.delete("/admin/rules")
    async def clear_rules(request):
        service.rules.clear()
        return web.json_response({"ok": True})

    @routes.get("/admin/requests")
    async def list_requests(request):
        q = request.query
        try:
            since = int(q.get("since", 0))
        except ValueError:
            raise web.HTTPBadRequest(text="since must be an integer")
        return web.json_response(service.recorder.select(
            since=since, path=q.get("path"), path_prefix=q.get("path_prefix"),
            method=q.get("method"), listener=q.get("listener")))

    @routes.delete("/admin/requests")
    async def clear_requests(request):
        service.recorder.clear()
        return web.json_response({"ok": True})

    @routes.get("/admin/sign-check")
    async def sign_mode(request):
        return web.json_response({"mode": service.signs.mode})

    @routes.post("/admin/sign-check")
    async def set_sign_mode(request):
        mode = (await _json_body(request)).get("mode")
        if mode not in MODES:
            raise web.HTTPBadRequest(text="mode is one of " + ", ".join(MODES))
        service.signs.mode = mode
        return web.json_response({"mode": mode})

    @routes.get("/admin/fixtures")
    async def fixtures(request):
        return web.json_response(service.fixtures.data)

    service.admin.add_routes(routes)
