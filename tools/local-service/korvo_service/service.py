"""The service object: its listeners, the request record, the rules and the sign checker.

Route modules (package korvo_service.routes) receive it in their setup(service) and add
their handlers to service.api (the HTTPS web API), service.admin (the admin API) or to a
listener of their own made with service.add_listener.
"""

import asyncio
import errno
import json
import os
import socket
import time

from aiohttp import web

from . import rules as rulebook
from . import tls
from .fixtures import Fixtures
from .recorder import Recorder
from .signs import SignChecker

SIGN_REJECTION = {"code": 403, "status": "fail", "msg": "sign mismatch"}


class Listener:
    def __init__(self, name, app, use_tls, ssl_context=None, port=0):
        self.name = name
        self.app = app
        self.use_tls = use_tls
        self.ssl_context = ssl_context
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        _bind(self.sock, port)
        self.port = self.sock.getsockname()[1]
        self.runner = None


def _bind(sock, port, patience_s=10.0):
    """Binds 127.0.0.1:port (any free port for 0). A given port may still be held for a
    moment by what the last service left (a connection of a client that has not seen it go
    yet): it is tried again until patience runs out."""
    deadline = time.monotonic() + patience_s
    while True:
        try:
            sock.bind(("127.0.0.1", port))
            return
        except OSError as error:
            if port == 0 or error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                raise
            time.sleep(0.1)


class Service:
    def __init__(self, state_dir, fixtures_path=None, again=None):
        """again: the description (service.json) of the service that ran in state_dir
        before; this one then takes its ports and its certificate, so clients that kept
        their addresses and their trust find it where the other one was."""
        self.state_dir = os.path.abspath(state_dir)
        os.makedirs(self.state_dir, exist_ok=True)
        self.again = again or {}
        self.fixtures = Fixtures(fixtures_path) if fixtures_path else Fixtures()
        self.recorder = Recorder()
        self.rules = rulebook.RuleBook()
        self.signs = SignChecker(self.fixtures)
        self.tls_paths = (tls.existing_test_ca(self.state_dir) if again else None) or \
            tls.make_test_ca(self.state_dir)
        self.listeners = {}
        self.endpoints = {}
        self.reset_hooks = []
        self.stopped = asyncio.Event()

        self.api = self.new_app("api")
        self.admin = web.Application()
        self.add_listener("api", self.api, use_tls=True)
        self.add_listener("admin", self.admin, use_tls=False)
        api_host = self.host("api")
        for key in ("Api", "LiveWeb", "Watch", "Document", "Player", "Picture"):
            self.endpoints[key] = api_host

    # --- for route modules -------------------------------------------------------------

    def new_app(self, listener_name, read_bodies=True):
        """An aiohttp application whose requests are recorded, sign-checked and open to
        the admin API's rules under listener_name. With read_bodies false the handlers
        stream the bodies themselves (uploads): the record keeps only their size."""
        return web.Application(middlewares=[self._middleware(listener_name, read_bodies)],
                               client_max_size=64 * 1024 * 1024)

    def add_listener(self, name, app, use_tls=True, ssl_context=None):
        """Binds an ephemeral port on 127.0.0.1 for app at once (the port the listener of
        that name had before, when the service starts again); returns the port. TLS uses
        the service's certificate unless ssl_context brings another one."""
        port = self.again.get("listeners", {}).get(name, {}).get("port", 0)
        listener = Listener(name, app, use_tls, ssl_context, port)
        self.listeners[name] = listener
        return listener.port

    def host(self, listener_name):
        return "127.0.0.1:%d" % self.listeners[listener_name].port

    def on_reset(self, hook):
        """hook() runs on every reset, after the rules and records are cleared."""
        self.reset_hooks.append(hook)

    def reset(self):
        self.rules.clear()
        self.recorder.clear()
        self.signs.mode = "strict"
        self.fixtures.reload()
        for hook in self.reset_hooks:
            hook()

    # --- requests ----------------------------------------------------------------------

    def _middleware(self, listener_name, read_bodies=True):
        @web.middleware
        async def handle(request, handler):
            body = await request.read() if read_bodies else None
            record = self.recorder.add(listener_name, request, body)
            try:
                response = await self._answer(listener_name, request, handler, record)
            except web.HTTPException as error:
                record["status"] = error.status
                record["outcome"] = "replied"
                raise
            except asyncio.CancelledError:
                if record["outcome"] == "pending":
                    record["outcome"] = "cancelled"
                raise
            record["status"] = response.status
            record["outcome"] = "replied"
            return response

        return handle

    async def _answer(self, listener_name, request, handler, record):
        verdict, detail = self.signs.check(request.method, record["raw_path"], record["query"],
                                           record["form"])
        record["sign"], record["sign_detail"] = verdict, detail
        if verdict in ("bad", "missing") and self.signs.mode == "strict":
            return web.json_response(SIGN_REJECTION, status=403)

        rule = self.rules.take(listener_name, request, dict(record["query"]))
        if rule:
            record["rule"] = rule.id
            if rule.action != "pass":
                return await rulebook.apply(rule, request, record)
            await rulebook.wait(rule)
        return await handler(request)

    # --- running -----------------------------------------------------------------------

    def describe(self):
        return {
            "pid": os.getpid(),
            "state_dir": self.state_dir,
            "ca": self.tls_paths["ca.pem"],
            "endpoints": os.path.join(self.state_dir, "endpoints.ini"),
            "fixtures": self.fixtures.path,
            "listeners": {name: {"port": l.port, "tls": l.use_tls}
                          for name, l in self.listeners.items()},
            "api_port": self.listeners["api"].port,
            "admin_port": self.listeners["admin"].port,
            "rtmp_port": getattr(self, "rtmp_port", None),
            "tools": os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
            "web_channel_script": os.environ.get("KORVO_WEB_CHANNEL_SCRIPT", ""),
        }

    async def start(self):
        context = tls.server_context(self.tls_paths)
        for listener in self.listeners.values():
            listener.runner = web.AppRunner(listener.app, access_log=None,
                                            handle_signals=False)
            await listener.runner.setup()
            own = listener.ssl_context or context
            site = web.SockSite(listener.runner, listener.sock,
                                ssl_context=own if listener.use_tls else None)
            await site.start()
        self._write_files()

    async def stop(self):
        for listener in self.listeners.values():
            if listener.runner:
                await listener.runner.cleanup()

    def _write_files(self):
        lines = ["[Endpoints]"] + ["%s=%s" % item for item in self.endpoints.items()]
        self._write_atomically("endpoints.ini", "\n".join(lines) + "\n")
        # Written last: its presence tells the start script that everything is ready.
        self._write_atomically("service.json", json.dumps(self.describe(), indent=2) + "\n")

    def _write_atomically(self, name, text):
        path = os.path.join(self.state_dir, name)
        with open(path + ".tmp", "w", encoding="utf-8") as out:
            out.write(text)
        os.replace(path + ".tmp", path)
