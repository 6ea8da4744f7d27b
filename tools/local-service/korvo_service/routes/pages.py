"""The web pages the client shows, and what each page received.

Pages (on the web API's listener, the live web and player hosts):
  /teacher/pptClient[/<page>]   the teacher's chat page of every main window
  /standin/pages/bridge         a page that answers each message through the bridge
  /standin/pages/dialog         a page for web dialogs (?w=&h= give its data-width/height)
  /standin/pages/download       a file served as a download
Scripts: /standin/pages/korvo-page.js (the page side of the bridge, shared by the pages)
and /standin/qwebchannel.js, Qt's web channel script, read from the file that
KORVO_WEB_CHANNEL_SCRIPT names (the build writes it out of Qt's own resources).

Pages report what they receive to POST /standin/pages/log; the admin API lists it:
  GET    /admin/pages/log?page=&kind=   entries {page, instance, seq, kind, text}, in order
  DELETE /admin/pages/log

The listener "untrusted" serves the same pages with a certificate of a CA the client
does not trust. nssdb/ in the state folder is an NSS database that trusts the service's
CA, for the web engine (certutil from libnss3-tools).
"""

import html
import os
import shutil
import subprocess

from aiohttp import web

from .. import tls

PAGES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pages")
HTML = "text/html"


def _read(name):
    with open(os.path.join(PAGES, name), encoding="utf-8") as source:
        return source.read()


def _page(name, **fields):
    text = _read(name)
    for key, value in fields.items():
        text = text.replace("{%s}" % key, value)
    return web.Response(text=text, content_type=HTML, charset="utf-8",
                        headers={"Cache-Control": "no-store"})


def _make_trust_store(service):
    """nssdb/ trusting the service's CA; nothing when certutil is missing."""
    folder = os.path.join(service.state_dir, "nssdb")
    shutil.rmtree(folder, ignore_errors=True)
    certutil = shutil.which("certutil")
    if not certutil:
        print("pages: certutil not found (libnss3-tools): no nssdb for the web engine",
              flush=True)
        return
    os.makedirs(folder)
    database = "sql:" + folder
    subprocess.run([certutil, "-N", "-d", database, "--empty-password"], check=True)
    subprocess.run([certutil, "-A", "-d", database, "-t", "C,,", "-n",
                    "korvolive local service CA", "-i", service.tls_paths["ca.pem"]],
                   check=True)


def _untrusted_context(service):
    """A server context whose certificate comes from a CA of its own, trusted by nobody."""
    folder = os.path.join(service.state_dir, "untrusted")
    os.makedirs(folder, exist_ok=True)
    return tls.server_context(tls.make_test_ca(folder))


def web_channel_script_response():
    """Qt's web channel script, from the file that KORVO_WEB_CHANNEL_SCRIPT names."""
    path = os.environ.get("KORVO_WEB_CHANNEL_SCRIPT", "")
    if not path or not os.path.isfile(path):
        raise web.HTTPNotFound(text="KORVO_WEB_CHANNEL_SCRIPT names no file")
    with open(path, encoding="utf-8") as source:
        return web.Response(text=source.read(), content_type="application/javascript")


def _add_pages(app, listener_name, state):
    routes = web.RouteTableDef()

    @routes.get("/teacher/pptClient")
    @routes.get("/teacher/pptClient/{page}")
    async def chat(request):
        return _page("chat.html")

    @routes.get("/standin/pages/bridge")
    async def bridge(request):
        return _page("bridge.html")

    @routes.get("/standin/pages/dialog")
    async def dialog(request):
        size = ""
        for key, attribute in (("w", "data-width"), ("h", "data-height")):
            if key in request.query:
                size += ' %s="%s"' % (attribute, html.escape(request.query[key]))
        return _page("dialog.html", size=size)

    @routes.get("/standin/pages/download")
    async def download(request):
        return web.Response(body=b"Handout of the class\n", content_type="text/plain",
                            headers={"Content-Disposition": 'attachment; filename="handout.txt"'})

    @routes.get("/standin/pages/korvo-page.js")
    async def page_script(request):
        return web.Response(text=_read("korvo-page.js"), content_type="application/javascript")

    @routes.get("/standin/qwebchannel.js")
    async def web_channel_script(request):
        return web_channel_script_response()

    @routes.post("/standin/pages/log")
    async def page_log(request):
        try:
            entry = await request.json()
        except ValueError:
            raise web.HTTPBadRequest(text="body is not JSON")
        if not isinstance(entry, dict):
            raise web.HTTPBadRequest(text="body is not an object")
        state["log"].append({
            "page": str(entry.get("page", "")),
            "instance": str(entry.get("instance", "")),
            "seq": entry.get("seq") if isinstance(entry.get("seq"), int) else 0,
            "kind": str(entry.get("kind", "")),
            "text": str(entry.get("text", "")),
            "listener": listener_name,
        })
        return web.json_response({"ok": True})

    app.add_routes(routes)


def _ordered(entries):
    """Each page instance's entries in the order the page sent them; instances in the
    order they first reported."""
    first = {}
    for index, entry in enumerate(entries):
        first.setdefault(entry["instance"], index)
    return sorted(entries, key=lambda e: (first[e["instance"]], e["seq"]))


def setup(service):
    state = {"log": []}
    service.on_reset(lambda: state["log"].clear())

    _add_pages(service.api, "api", state)

    untrusted = service.new_app("untrusted")
    _add_pages(untrusted, "untrusted", state)
    service.add_listener("untrusted", untrusted, use_tls=True,
                         ssl_context=_untrusted_context(service))
    _make_trust_store(service)

    async def list_log(request):
        page = request.query.get("page")
        kind = request.query.get("kind")
        entries = [entry for entry in _ordered(state["log"])
                   if (page is None or entry["page"] == page)
                   and (kind is None or entry["kind"] == kind)]
        return web.json_response(entries)

    async def clear_log(request):
        state["log"].clear()
        return web.json_response({"ok": True})

    service.admin.router.add_get("/admin/pages/log", list_log)
    service.admin.router.add_delete("/admin/pages/log", clear_log)
