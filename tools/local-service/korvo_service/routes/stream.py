"""Stream start and end, and the RTMP server the client streams to.

At start the service runs an RTMP server of its own (nginx with its RTMP module, through
tools/rtmp-server, state in STATE_DIR/rtmp) and points the sign-in reply's CDN address
("bakUrl") and the stream notification's reply at it, so a CDN stream of the client lands
somewhere real: `ffplay rtmp://127.0.0.1:<port>/live/<stream>` plays it. Without nginx the
fixtures' address stays and the service runs on.

GET /admin/stream/rtmp tells {"url": base address or null, "port"}.
"""

import atexit
import os
import subprocess
import uuid

from aiohttp import web

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                     "rtmp-server")


def start_rtmp_server(state_dir):
    """The port of a running RTMP server with its state in state_dir, or None."""
    folder = os.path.join(state_dir, "rtmp")
    try:
        subprocess.run([os.path.join(TOOLS, "start.sh"), folder], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
        with open(os.path.join(folder, "port"), encoding="ascii") as port_file:
            port = int(port_file.read().strip())
    except (OSError, ValueError, subprocess.SubprocessError) as error:
        print("korvo local service: no RTMP server (%s)" % error, flush=True)
        return None
    atexit.register(subprocess.run, [os.path.join(TOOLS, "stop.sh"), folder], check=False)
    return port


def setup(service):
    port = start_rtmp_server(service.state_dir)
    service.rtmp_base = "rtmp://127.0.0.1:%d/live/" % port if port else None

    async def notify_start(request):
        stream = request.query.get("stream", "")
        return web.json_response({"code": 200, "status": "ok", "sessionId": uuid.uuid4().hex,
                                  "pushUrl": (service.rtmp_base or "") + stream})

    async def notify_end(request):
        return web.json_response({"code": 200, "status": "ok"})

    async def rtmp(request):
        return web.json_response({"url": service.rtmp_base, "port": port})

    service.api.router.add_get("/api/v2/notify_stream2.json", notify_start)
    service.api.router.add_get("/live/client/livestatus/end", notify_end)
    service.admin.router.add_get("/admin/stream/rtmp", rtmp)
