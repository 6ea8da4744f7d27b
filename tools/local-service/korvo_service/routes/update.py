"""The version check of both forms and the package of a newer client.

The API host answers the client's version query (POST /live/custom/get-version-json, any
query) with [{"version", "description"}]. The client host (the "Manager" and "OpenApi"
endpoints) answers the package check (POST /api/kvl/korvo/app/package/version/check.do,
a JSON body with project_name, project_type and appId) with {"message": "success",
"project_version", "project_description", "project_download"}.

Both answer the client's own version (read from its source), so nothing is offered,
until the admin API asks for an update: POST /admin/update {"needUpdate": true} makes them
answer a newer version; "required": true marks it as one the client must install ("required"
in the API host's answer, "project_required" in the client host's, both "Y"). The package
itself is served as an attachment by an HTTPS listener of its own ("download", the
"Download" endpoint) under /rc/<name>, in chunks with a pause between them so that a
progress bar moves. A plain-HTTP listener ("download_plain") serves the same package, for a
service that offers it only unencrypted: "plainPackage": true makes the client host's
answer name that address.
"""

import asyncio
import os
import re

from aiohttp import web

VERSION_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                              "..", "UI", "core", "UpdateCheck.cpp")
PACKAGE_CHECK_PATH = "/api/kvl/korvo/app/package/version/check.do"
PACKAGE_NAME = "KorvoLiveSetup64.exe"
PACKAGE_HEAD = b"KORVOLIVE-UPDATE-PACKAGE\n"


def read_client_version(path=VERSION_SOURCE):
    with open(path, encoding="utf-8") as source:
        match = re.search(r'ClientVersion\s*=\s*"([^"]+)"', source.read())
    if not match:
        raise RuntimeError("no ClientVersion in " + path)
    return match.group(1)


def newer_version(version):
    """The next minor version: 4.3.1 -> 4.4.0."""
    parts = [int(part) for part in re.findall(r"\d+", version)[:3]] + [0, 0, 0]
    return "%d.%d.0" % (parts[0], parts[1] + 1)


class Update:
    def __init__(self, service):
        self.service = service
        self.client_version = read_client_version()
        self.reset()

    def reset(self):
        self.settings = {
            "needUpdate": False,
            "version": newer_version(self.client_version),
            "description": "Faster start, clearer sound and a new whiteboard.",
            "size": 2 * 1024 * 1024,
            "chunk": 64 * 1024,
            "interval_ms": 40,
            "required": False,
            "plainPackage": False,
        }

    def answer_version(self):
        return self.settings["version"] if self.settings["needUpdate"] else self.client_version

    def package_url(self):
        return "https://%s/rc/%s" % (self.service.host("download"), PACKAGE_NAME)

    def plain_package_url(self):
        return "http://%s/rc/%s" % (self.service.host("download_plain"), PACKAGE_NAME)

    def required_flag(self):
        return "Y" if self.settings["required"] else "N"

    def package_bytes(self):
        size = max(0, int(self.settings["size"]))
        body = PACKAGE_HEAD + bytes(range(256)) * (size // 256 + 1)
        return body[:size]

    async def version_json(self, request):
        return web.json_response([{"version": self.answer_version(),
                                   "description": self.settings["description"],
                                   "required": self.required_flag()}])

    async def package_check(self, request):
        return web.json_response({
            "message": "success",
            "project_version": self.answer_version(),
            "project_description": self.settings["description"],
            "project_download": (self.plain_package_url() if self.settings["plainPackage"]
                                 else self.package_url()),
            "project_required": self.required_flag(),
        })

    async def package(self, request):
        data = self.package_bytes()
        chunk = max(1, int(self.settings["chunk"]))
        pause = max(0, int(self.settings["interval_ms"])) / 1000
        response = web.StreamResponse(headers={
            "Content-Type": "application/octet-stream",
            "Content-Disposition": "attachment; filename=%s" % request.match_info["name"],
        })
        response.content_length = len(data)
        await response.prepare(request)
        for start in range(0, len(data), chunk):
            await response.write(data[start:start + chunk])
            if pause and start + chunk < len(data):
                await asyncio.sleep(pause)
        await response.write_eof()
        return response

    async def admin_get(self, request):
        return web.json_response(dict(self.settings, clientVersion=self.client_version,
                                      answer=self.answer_version(),
                                      packageUrl=self.package_url(),
                                      plainPackageUrl=self.plain_package_url()))

    async def admin_set(self, request):
        try:
            changes = await request.json()
        except ValueError:
            raise web.HTTPBadRequest(text="body is not JSON")
        if not isinstance(changes, dict) or not set(changes) <= set(self.settings):
            raise web.HTTPBadRequest(text="known keys: " + ", ".join(sorted(self.settings)))
        self.settings.update(changes)
        return await self.admin_get(request)


def setup(service):
    update = Update(service)
    service.on_reset(update.reset)

    service.api.router.add_post("/live/custom/get-version-json", update.version_json)
    service.api.router.add_post(PACKAGE_CHECK_PATH, update.package_check)

    download = service.new_app("download")
    download.router.add_get("/rc/{name}", update.package)
    service.add_listener("download", download, use_tls=True)
    service.endpoints["Download"] = service.host("download")
    download_plain = service.new_app("download_plain")
    download_plain.router.add_get("/rc/{name}", update.package)
    service.add_listener("download_plain", download_plain, use_tls=False)
    for key in ("Manager", "OpenApi"):
        service.endpoints[key] = service.host("api")

    service.admin.router.add_get("/admin/update", update.admin_get)
    service.admin.router.add_post("/admin/update", update.admin_set)
