"""Stream start and end, the live status, the document status and the log upload, and the
RTMP server the client streams to.

At start the service runs an RTMP server of its own (nginx with its RTMP module, through
tools/rtmp-server, state in STATE_DIR/rtmp) and points the sign-in reply's CDN address
("bakUrl") at it, so a CDN stream of the client lands somewhere real:
`ffplay rtmp://127.0.0.1:<port>/live/<stream>` plays it. Without nginx the fixtures'
address stays and the service runs on.

The live status of each stream: the stream notification makes it "live" (its reply is the
new session id, a bare URL-safe text), the live-status end makes it "end"; the query
(`/live_status/query?stream=`) answers the word. The document status (`/front/getPPTStatus`)
gives a live room's session id and the milliseconds it has run.

Admin: GET /admin/stream/rtmp {"url": base address or null, "port"};
GET /admin/stream/status the streams' states; POST /admin/stream/status {"stream",
"status"} sets one (as the teacher's client elsewhere would); GET /admin/stream/logs the
log uploads received (channel and form fields).
"""

import atexit
import os
import subprocess
import time
import uuid

from aiohttp import web

from ..recorder import parse_form
from ..signs import SignError, md5

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                     "rtmp-server")


def start_rtmp_server(state_dir, port=None):
    """The port of a running RTMP server with its state in state_dir (on port when given),
    or None."""
    folder = os.path.join(state_dir, "rtmp")
    command = [os.path.join(TOOLS, "start.sh"), folder] + ([str(port)] if port else [])
    try:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       timeout=30)
        with open(os.path.join(folder, "port"), encoding="ascii") as port_file:
            port = int(port_file.read().strip())
    except (OSError, ValueError, subprocess.SubprocessError) as error:
        print("korvo local service: no RTMP server (%s)" % error, flush=True)
        return None
    atexit.register(subprocess.run, [os.path.join(TOOLS, "stop.sh"), folder], check=False)
    return port


def _log_upload_sign(p, match, fixtures):
    if p.get("ltype") != "51":
        raise SignError("ltype must be 51")
    app_id = p.get("appId")
    secret = fixtures.app_secret(app_id) if app_id else None
    if secret is None:
        raise SignError("unknown appId")
    if "timestamp" not in p:
        raise SignError("missing parameter timestamp")
    return md5(secret + "appId" + app_id + "ltype" + "51" + "timestamp" + p["timestamp"] +
               secret, True)


def setup(service):
    port = start_rtmp_server(service.state_dir, service.again.get("rtmp_port"))
    service.rtmp_port = port
    service.rtmp_base = "rtmp://127.0.0.1:%d/live/" % port if port else None
    service.signs.register(r"/live/v2/channels/(?P<channel>[^/]+)/elog", _log_upload_sign,
                           methods=("POST",), source="form")

    streams = {}   # stream -> {"status", "number", "sessionId", "started"}
    uploads = []

    def reset():
        streams.clear()
        uploads.clear()
    service.on_reset(reset)

    def channel_id_of(number):
        channel = service.fixtures.data.get("channels", {}).get(number, {})
        return channel.get("reply", {}).get("channelId")

    async def notify_start(request):
        stream = request.query.get("stream", "")
        session = uuid.uuid4().hex
        streams[stream] = {"status": "live", "number": request.query.get("number", ""),
                           "sessionId": session, "started": time.monotonic()}
        return web.Response(text=session)

    async def notify_end(request):
        stream = request.query.get("stream", "")
        entry = streams.setdefault(stream, {"number": request.query.get("number", "")})
        entry["status"] = "end"
        return web.json_response({"code": 200, "status": "ok"})

    async def query(request):
        entry = streams.get(request.query.get("stream", ""), {})
        return web.Response(text=entry.get("status", "none"))

    async def ppt_status(request):
        room_id = request.query.get("roomId", "")
        data = {"pptAndVedioPosition": 0}
        for entry in streams.values():
            if entry.get("status") == "live" and channel_id_of(entry["number"]) == room_id:
                data["data"] = {"sessionId": entry["sessionId"],
                                "duration": int((time.monotonic() - entry["started"]) * 1000)}
                # The document the presenter shows, for a client that joins the class.
                room = getattr(service, "room", None)
                slide = room.state.slides.get(room_id) if room else None
                if slide:
                    data["data"].update(autoId=slide["autoId"], pageId=slide["pageId"],
                                        step=slide["step"])
        return web.json_response({"code": 200, "data": data})

    async def log_upload(request):
        # The body was read for the record already: parse it as the record does.
        fields = parse_form(request.headers.get("Content-Type", ""), await request.read())
        uploads.append({"channel": request.match_info["channel"], "fields": fields or []})
        return web.json_response({"code": 200, "msg": "ok"})

    async def rtmp(request):
        return web.json_response({"url": service.rtmp_base, "port": port})

    async def status(request):
        return web.json_response({name: {k: v for k, v in entry.items() if k != "started"}
                                  for name, entry in streams.items()})

    async def set_status(request):
        body = await request.json()
        stream = body.get("stream", "")
        entry = streams.setdefault(stream, {"number": body.get("number", ""),
                                            "sessionId": uuid.uuid4().hex})
        entry["status"] = body.get("status", "none")
        entry.setdefault("started", time.monotonic())
        return web.json_response({"stream": stream, "status": entry["status"]})

    async def logs(request):
        return web.json_response(uploads)

    service.api.router.add_get("/api/v2/notify_stream2.json", notify_start)
    service.api.router.add_get("/live/client/livestatus/end", notify_end)
    service.api.router.add_get("/live_status/query", query)
    service.api.router.add_get("/front/getPPTStatus", ppt_status)
    service.api.router.add_post("/live/v2/channels/{channel}/elog", log_upload)
    service.admin.router.add_get("/admin/stream/rtmp", rtmp)
    service.admin.router.add_get("/admin/stream/status", status)
    service.admin.router.add_post("/admin/stream/status", set_status)
    service.admin.router.add_get("/admin/stream/logs", logs)
