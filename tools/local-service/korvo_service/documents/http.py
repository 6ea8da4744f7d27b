"""The document requests of the web API: upload token, the storage's callback, conversion
status, document list, delete, and the page images."""

import asyncio
import hashlib
import json
import os
import re
from urllib.parse import quote

from aiohttp import web

from . import pages
from .storage import BUCKET


def _fail(message):
    return web.json_response({"status": "fail", "message": message})


def _success(data):
    return web.json_response({"status": "success", "message": "", "data": data})


def _extension(name):
    extension = os.path.splitext(name)[1]
    return extension if re.fullmatch(r"\.[A-Za-z0-9]{1,8}", extension) else ""


def setup(service, library, storage):
    base = "https://" + service.host("api")
    page_root = os.path.join(service.state_dir, "pages")
    routes = web.RouteTableDef()

    @routes.get("/ali/oss/upload/token")
    async def upload_token(request):
        query = request.query
        file_id, channel = query.get("fileId", ""), query.get("channelId", "")
        if not file_id or not channel:
            return _fail("fileId and channelId are required")
        document = library.find(file_id)
        if document and document.channel_id != channel:
            return _fail("the file belongs to another channel")
        if document is None:
            document = library.add(channel, file_id, query.get("fileName") or file_id,
                                   query.get("type") or "common")
        elif document.status == "failConvert":
            # A document whose conversion failed is uploaded and converted again.
            document.status = "waitUpload"
            document.result = None
        if document.status == "waitUpload":
            document.object_key = "documents/%s/%s%s" % (
                quote(channel, safe=""), quote(file_id, safe=""), _extension(document.name))
        access_id, secret = storage.issue_key()
        callback = {
            "callbackUrl": base + "/ali/oss/callback",
            "callbackBody": "bucket=${bucket}&object=${object}&etag=${etag}&size=${size}"
                            "&fileId=" + quote(file_id, safe="") +
                            "&autoId=" + str(document.auto_id),
            "callbackBodyType": "application/x-www-form-urlencoded"}
        return _success({
            "accessId": access_id, "accessKey": secret, "endpoint": service.host("storage"),
            "bucket": BUCKET, "object": document.object_key, "callback": json.dumps(callback),
            "convertStatus": document.status, "autoId": str(document.auto_id),
            "fileId": document.file_id})

    @routes.post("/ali/oss/callback")
    async def storage_callback(request):
        form = await request.post()
        document = library.find(form.get("fileId", ""))
        if not document or document.object_key != form.get("object") \
                or str(document.auto_id) != form.get("autoId"):
            return web.json_response({"status": "fail", "message": "unknown upload"},
                                     status=400)
        paths = storage.object_paths(form.get("bucket"), form.get("object"))
        count = await asyncio.get_running_loop().run_in_executor(
            None, pages.count_pages, paths, document.name)
        library.uploaded(document, count)
        return _success({"fileId": document.file_id, "autoId": str(document.auto_id),
                         "convertStatus": document.status})

    @routes.get("/api/convert/status")
    async def convert_status(request):
        document = library.find(request.query.get("fileId", ""))
        if not document or str(document.auto_id) != request.query.get("autoId"):
            return _fail("no such document")
        data = {"fileId": document.file_id, "autoId": document.auto_id,
                "convertStatus": document.status}
        if document.status == "normal":
            data.update(totalPage=document.pages, images=document.images(base, False),
                        smallImages=document.images(base, True))
        return _success(data)

    @routes.get("/api/channel/{channel}/file")
    async def document_list(request):
        shown = [document.listing(base)
                 for document in library.channel(request.match_info["channel"])
                 if document.status in ("waitConvert", "normal")]
        return _success(shown)

    @routes.delete("/api/channel/{channel}/file/{file}")
    async def delete_document(request):
        document = library.find(request.match_info["file"])
        if not document or document.channel_id != request.match_info["channel"]:
            return _fail("no such document")
        library.remove(document.file_id)
        return web.json_response({"status": "success", "message": ""})

    @routes.get("/documents/pages/{file}/{name}")
    async def page_image(request):
        file_id, name = request.match_info["file"], request.match_info["name"]
        parsed = pages.parse_name(name)
        document = library.find(file_id)
        if not parsed or not document or parsed[0] != file_id or document.status != "normal" \
                or parsed[1] >= document.pages or parsed[1] in document.missing_pages:
            return web.Response(status=404, text="no such page")
        folder = os.path.join(page_root, hashlib.md5(file_id.encode()).hexdigest())
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%04d%s.jpeg" % (parsed[1], "_s" if parsed[2] else ""))
        if not os.path.exists(path):
            drawn = await asyncio.get_running_loop().run_in_executor(
                None, pages.render, path, document.name, parsed[1], document.pages, parsed[2])
            if not drawn:
                return web.Response(status=500, text="the page could not be drawn")
        return web.FileResponse(path, headers={"Content-Type": "image/jpeg"})

    service.api.add_routes(routes)
