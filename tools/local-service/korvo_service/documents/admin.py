"""Admin routes of the documents: settings, documents, conversions, storage."""

from aiohttp import web

from ..admin import json_object_body as _body
from . import ossauth
from .storage import BUCKET, object_md5


def setup(service, library, storage):
    base = "https://" + service.host("api")
    routes = web.RouteTableDef()

    def document_of(file_id):
        document = library.find(file_id or "")
        if not document:
            raise web.HTTPNotFound(text="no such document")
        return document

    @routes.get("/admin/documents")
    async def documents(request):
        channel = request.query.get("channelId")
        shown = [d for d in library.documents.values() if not channel or d.channel_id == channel]
        for document in shown:
            library.advance(document)
        return web.json_response([d.describe(base) for d in shown])

    @routes.post("/admin/documents")
    async def add_document(request):
        """One document, or with "count": n, n of them: fileId and name get " <i>"."""
        body = await _body(request)
        count = int(body.get("count", 1))
        file_id = body.get("fileId", "")
        name = body.get("name", "document.pdf")
        stem, dot, extension = name.rpartition(".")
        added = []
        for index in range(count):
            this_id = file_id if count == 1 else "%s-%d" % (file_id, index)
            this_name = name if count == 1 else (
                "%s %d.%s" % (stem, index, extension) if dot else "%s %d" % (name, index))
            if library.find(this_id):
                raise web.HTTPConflict(text="the document exists")
            added.append(library.add(body.get("channelId", ""), this_id, this_name,
                                     body.get("type", "common"), body.get("status", "normal"),
                                     int(body.get("pages", 3))))
        if count == 1:
            return web.json_response(added[0].describe(base))
        return web.json_response({"added": len(added)})

    @routes.delete("/admin/documents/{file}")
    async def remove_document(request):
        document = library.remove(request.match_info["file"])
        return web.json_response({"removed": bool(document)})

    @routes.get("/admin/documents/settings")
    async def settings(request):
        return web.json_response(library.settings)

    @routes.post("/admin/documents/settings")
    async def set_settings(request):
        body = await _body(request)
        unknown = set(body) - set(library.settings)
        if unknown:
            raise web.HTTPBadRequest(text="unknown settings: " + ", ".join(sorted(unknown)))
        library.settings.update(body)
        return web.json_response(library.settings)

    @routes.post("/admin/documents/convert")
    async def convert(request):
        """{"fileId", "result": "normal" | "failConvert", "pages": n, "now": true}: how
        the document's conversion ends; with now, at once."""
        body = await _body(request)
        document = document_of(body.get("fileId"))
        if body.get("result") not in (None, "normal", "failConvert"):
            raise web.HTTPBadRequest(text="result is normal or failConvert")
        pages = body.get("pages")
        if body.get("now"):
            library.convert_now(document, body.get("result"), pages)
        else:
            document.result = body.get("result") or document.result
            document.forced_pages = pages if pages is not None else document.forced_pages
        return web.json_response(document.describe(base))

    @routes.post("/admin/documents/missing-pages")
    async def missing_pages(request):
        """{"fileId", "pages": [index, ...]}: these page images answer 404."""
        body = await _body(request)
        document = document_of(body.get("fileId"))
        document.missing_pages = {int(page) for page in body.get("pages", [])}
        return web.json_response(document.describe(base))

    @routes.get("/admin/documents/objects")
    async def objects(request):
        return web.json_response([
            {"bucket": bucket, "key": key, "size": entry["size"], "etag": entry["etag"],
             "md5": object_md5(entry["paths"])}
            for (bucket, key), entry in storage.objects.items()])

    @routes.get("/admin/documents/uploads")
    async def uploads(request):
        return web.json_response({
            upload_id: {"bucket": upload["bucket"], "key": upload["key"],
                        "parts": {str(n): {"size": p["size"], "etag": p["etag"]}
                                  for n, p in upload["parts"].items()}}
            for upload_id, upload in storage.uploads.items()})

    @routes.get("/admin/documents/callbacks")
    async def callbacks(request):
        return web.json_response(storage.callbacks)

    @routes.get("/admin/documents/storage-key")
    async def storage_key(request):
        """A fresh access key of the storage, for tests that upload without a token."""
        access_id, secret = storage.issue_key()
        return web.json_response({"accessId": access_id, "accessKey": secret,
                                  "endpoint": service.host("storage"), "bucket": BUCKET})

    @routes.get("/admin/documents/signed-url")
    async def signed_url(request):
        """?key=: an address that lets one plain PUT (curl -T) store that object."""
        key = request.query.get("key", "")
        if not key:
            raise web.HTTPBadRequest(text="key is required")
        access_id, secret = storage.issue_key()
        url = ossauth.signed_url("https://" + service.host("storage"), "PUT", BUCKET, key,
                                 access_id, secret)
        return web.json_response({"url": url})

    service.admin.add_routes(routes)
