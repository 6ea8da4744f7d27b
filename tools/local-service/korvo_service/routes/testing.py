"""Plain endpoints for the HTTP client's own tests, under /test/."""

import asyncio

from aiohttp import web

PATTERN = b"0123456789abcdef"


def _pattern_bytes(size):
    return (PATTERN * (size // len(PATTERN) + 1))[:size]


def setup(service):
    routes = web.RouteTableDef()

    @routes.route("*", "/test/echo")
    async def echo(request):
        body = await request.read()
        return web.json_response({
            "method": request.method,
            "path": request.path,
            "query": request.rel_url.raw_query_string,
            "headers": dict(request.headers),
            "body": body.decode("utf-8", "replace"),
        })

    @routes.get("/test/status/{code:\\d+}")
    async def status(request):
        code = int(request.match_info["code"])
        return web.Response(status=code, text="status %d" % code)

    @routes.get("/test/bytes")
    async def pattern(request):
        """size bytes of a fixed pattern; with chunk_delay_ms sent in chunks of chunk bytes;
        with "chunked" in chunks and without a length."""
        size = int(request.query.get("size", "1024"))
        chunk = max(1, int(request.query.get("chunk", "4096")))
        delay = int(request.query.get("chunk_delay_ms", "0")) / 1000
        chunked = "chunked" in request.query
        data = _pattern_bytes(size)
        if not delay and not chunked:
            return web.Response(body=data, content_type="application/octet-stream")
        response = web.StreamResponse()
        response.content_type = "application/octet-stream"
        if chunked:
            response.enable_chunked_encoding()
        else:
            response.content_length = size
        await response.prepare(request)
        for start in range(0, size, chunk):
            await response.write(data[start:start + chunk])
            await asyncio.sleep(delay)
        await response.write_eof()
        return response

    @routes.route("*", "/test/redirect")
    async def redirect(request):
        """302 to the path in "to"; with "loop", back to itself."""
        if "loop" in request.query:
            raise web.HTTPFound(request.path_qs)
        raise web.HTTPFound(request.query.get("to", "/test/echo"))

    service.api.add_routes(routes)
