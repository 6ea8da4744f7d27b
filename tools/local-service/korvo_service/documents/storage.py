"""The object storage the client uploads documents to, on a listener of its own.

Buckets and keys are in the path (the endpoint is an IP address). Every request is signed
(version 1) with an access key the upload token handed out. Uploads go up in one PUT or as
a multipart upload (initiate, parts with their ETags, list of parts, complete, abort). A
finished upload with an "x-oss-callback" header is reported to the callback's address, and
that answer is the upload's reply; a failed callback answers 203 "CallbackFailed".
Bodies are streamed to files under <state>/storage; an object made of parts keeps them as
they came, without copying.
"""

import asyncio
import base64
import hashlib
import json
import os
import re
import secrets
import shutil
import ssl
import xml.etree.ElementTree as ElementTree
from urllib.parse import quote_plus
from xml.sax.saxutils import escape

import aiohttp
from aiohttp import web

from . import ossauth

BUCKET = "korvo-docs"
CHUNK = 1 << 20
CALLBACK_TIMEOUT_S = 10


def _xml(root, fields):
    inner = "".join("<%s>%s</%s>" % (name, escape(str(value)), name) for name, value in fields)
    return '<?xml version="1.0" encoding="UTF-8"?>\n<%s>%s</%s>' % (root, inner, root)


def _request_id():
    return secrets.token_hex(12).upper()


def error_reply(status, code, message):
    request_id = _request_id()
    body = _xml("Error", [("Code", code), ("Message", message), ("RequestId", request_id),
                          ("HostId", "127.0.0.1")])
    return web.Response(status=status, text=body, content_type="application/xml",
                        headers={"x-oss-request-id": request_id})


def xml_reply(root, fields, headers=None):
    request_id = _request_id()
    return web.Response(text=_xml(root, fields), content_type="application/xml",
                        headers=dict(headers or {}, **{"x-oss-request-id": request_id}))


async def receive(request, path):
    """Streams the body into path; (size, upper-case hex MD5), or None when it came short."""
    digest = hashlib.md5()
    size = 0
    temporary = path + ".tmp"
    try:
        with open(temporary, "wb") as out:
            async for chunk in request.content.iter_chunked(CHUNK):
                digest.update(chunk)
                out.write(chunk)
                size += len(chunk)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise
    if request.content_length is not None and size != request.content_length:
        os.remove(temporary)
        return None
    os.replace(temporary, path)
    return size, digest.hexdigest().upper()


def read_object(paths, size=4 * CHUNK):
    """The bytes of an object kept as its parts, block by block."""
    for path in paths:
        with open(path, "rb") as source:
            yield from iter(lambda: source.read(size), b"")


def object_md5(paths):
    digest = hashlib.md5()
    for block in read_object(paths):
        digest.update(block)
    return digest.hexdigest()


class Storage:
    def __init__(self, service):
        self.service = service
        self.root = os.path.join(service.state_dir, "storage")
        self.keys = {}
        self.uploads = {}
        self.objects = {}
        self.callbacks = []
        self._callback_context = None
        self.reset()

    def reset(self):
        self.keys.clear()
        self.uploads.clear()
        self.objects.clear()
        self.callbacks.clear()
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(os.path.join(self.root, "uploads"))
        os.makedirs(os.path.join(self.root, "objects"))

    def issue_key(self):
        access_id = "KVO" + secrets.token_hex(8).upper()
        self.keys[access_id] = secrets.token_urlsafe(24)
        return access_id, self.keys[access_id]

    def object_paths(self, bucket, key):
        """The files that make up the object, in order; empty when there is none."""
        entry = self.objects.get((bucket, key))
        return entry["paths"] if entry else []

    def attach(self, app):
        app.router.add_route("*", "/{bucket}/{key:.+}", self.handle)

    async def handle(self, request):
        bucket, key = request.match_info["bucket"], request.match_info["key"]
        try:
            ossauth.check(request, bucket, key, self.keys.get)
        except ossauth.AuthError as error:
            return error_reply(403, error.code, error.message)
        query, method = request.query, request.method
        if method == "PUT" and "partNumber" in query:
            return await self.upload_part(request, bucket, key)
        if method == "PUT":
            return await self.put_object(request, bucket, key)
        if method == "POST" and "uploads" in query:
            return self.initiate(bucket, key)
        if method == "POST" and "uploadId" in query:
            return await self.complete(request, bucket, key)
        if method == "GET" and "uploadId" in query:
            return self.list_parts(request, bucket, key)
        if method == "DELETE" and "uploadId" in query:
            return self.abort(request, bucket, key)
        if method == "GET":
            return await self.get_object(request, bucket, key)
        return error_reply(400, "InvalidRequest", "this request is not supported here")

    def _upload(self, request, bucket, key):
        upload = self.uploads.get(request.query.get("uploadId", ""))
        if upload and upload["bucket"] == bucket and upload["key"] == key:
            return upload
        return None

    def initiate(self, bucket, key):
        upload_id = secrets.token_hex(16).upper()
        folder = os.path.join(self.root, "uploads", upload_id)
        os.makedirs(folder)
        self.uploads[upload_id] = {"bucket": bucket, "key": key, "folder": folder, "parts": {}}
        return xml_reply("InitiateMultipartUploadResult",
                         [("Bucket", bucket), ("Key", key), ("UploadId", upload_id)])

    async def upload_part(self, request, bucket, key):
        upload = self._upload(request, bucket, key)
        if not upload:
            return error_reply(404, "NoSuchUpload", "the upload does not exist")
        number = request.query.get("partNumber", "")
        if not number.isdigit() or not 1 <= int(number) <= 10000:
            return error_reply(400, "InvalidArgument", "the part number is out of range")
        path = os.path.join(upload["folder"], "%05d.part" % int(number))
        received = await receive(request, path)
        if received is None:
            return error_reply(400, "IncompleteBody", "the body is shorter than announced")
        size, md5 = received
        etag = '"%s"' % md5
        upload["parts"][int(number)] = {"path": path, "size": size, "etag": etag}
        return web.Response(headers={"ETag": etag, "x-oss-request-id": _request_id()})

    def list_parts(self, request, bucket, key):
        upload = self._upload(request, bucket, key)
        if not upload:
            return error_reply(404, "NoSuchUpload", "the upload does not exist")
        marker = int(request.query.get("part-number-marker", "0") or 0)
        limit = max(min(int(request.query.get("max-parts", "1000") or 1000), 1000), 1)
        numbers = [n for n in sorted(upload["parts"]) if n > marker]
        shown, truncated = numbers[:limit], len(numbers) > limit
        parts = "".join("<Part><PartNumber>%d</PartNumber><ETag>%s</ETag><Size>%d</Size></Part>"
                        % (n, escape(upload["parts"][n]["etag"]), upload["parts"][n]["size"])
                        for n in shown)
        body = ('<?xml version="1.0" encoding="UTF-8"?>\n<ListPartsResult><Bucket>%s</Bucket>'
                "<Key>%s</Key><UploadId>%s</UploadId><NextPartNumberMarker>%s"
                "</NextPartNumberMarker><IsTruncated>%s</IsTruncated>%s</ListPartsResult>"
                % (escape(bucket), escape(key), escape(request.query["uploadId"]),
                   shown[-1] if shown else "", "true" if truncated else "false", parts))
        return web.Response(text=body, content_type="application/xml")

    def abort(self, request, bucket, key):
        upload = self._upload(request, bucket, key)
        if not upload:
            return error_reply(404, "NoSuchUpload", "the upload does not exist")
        del self.uploads[request.query["uploadId"]]
        shutil.rmtree(upload["folder"], ignore_errors=True)
        return web.Response(status=204)

    async def complete(self, request, bucket, key):
        upload = self._upload(request, bucket, key)
        if not upload:
            return error_reply(404, "NoSuchUpload", "the upload does not exist")
        callback = self._callback_of(request)
        if callback is False:
            return error_reply(400, "InvalidArgument", "the callback is not valid")
        try:
            root = ElementTree.fromstring(await request.read())
            listed = [(int(part.findtext("PartNumber")), part.findtext("ETag") or "")
                      for part in root.findall("Part")]
        except (ElementTree.ParseError, TypeError, ValueError):
            return error_reply(400, "MalformedXML", "the part list cannot be read")
        numbers = [number for number, _ in listed]
        if not listed or numbers != sorted(set(numbers)):
            return error_reply(400, "InvalidPartOrder", "parts must be listed in order")
        for number, etag in listed:
            held = upload["parts"].get(number)
            if not held or held["etag"].strip('"').upper() != etag.strip('"').upper():
                return error_reply(400, "InvalidPart", "part %d was not uploaded" % number)
        del self.uploads[request.query["uploadId"]]
        folder = self._object_folder(bucket, key)
        os.replace(upload["folder"], folder)
        paths = [os.path.join(folder, os.path.basename(upload["parts"][n]["path"]))
                 for n in numbers]
        tags = "".join(upload["parts"][n]["etag"].strip('"') for n in numbers)
        etag = '"%s-%d"' % (hashlib.md5(tags.encode()).hexdigest().upper(), len(numbers))
        size = sum(upload["parts"][n]["size"] for n in numbers)
        self.objects[(bucket, key)] = {"paths": paths, "size": size, "etag": etag}
        if callback:
            return await self._call_back(callback, bucket, key, etag, size, {"ETag": etag})
        return xml_reply("CompleteMultipartUploadResult",
                         [("Bucket", bucket), ("Key", key), ("ETag", etag)], {"ETag": etag})

    async def put_object(self, request, bucket, key):
        callback = self._callback_of(request)
        if callback is False:
            return error_reply(400, "InvalidArgument", "the callback is not valid")
        folder = os.path.join(self.root, "uploads", "put-" + secrets.token_hex(8))
        os.makedirs(folder)
        try:
            received = await receive(request, os.path.join(folder, "00001.part"))
        except BaseException:
            shutil.rmtree(folder, ignore_errors=True)
            raise
        if received is None:
            shutil.rmtree(folder, ignore_errors=True)
            return error_reply(400, "IncompleteBody", "the body is shorter than announced")
        size, md5 = received
        etag = '"%s"' % md5
        target = self._object_folder(bucket, key)
        os.replace(folder, target)
        self.objects[(bucket, key)] = {"paths": [os.path.join(target, "00001.part")],
                                       "size": size, "etag": etag}
        if callback:
            return await self._call_back(callback, bucket, key, etag, size, {"ETag": etag})
        return web.Response(headers={"ETag": etag, "x-oss-request-id": _request_id()})

    def _object_folder(self, bucket, key):
        """The object's folder, emptied of an earlier object of that key."""
        name = hashlib.md5(("%s/%s" % (bucket, key)).encode()).hexdigest()
        folder = os.path.join(self.root, "objects", name)
        shutil.rmtree(folder, ignore_errors=True)
        return folder

    async def get_object(self, request, bucket, key):
        entry = self.objects.get((bucket, key))
        if not entry:
            return error_reply(404, "NoSuchKey", "the object does not exist")
        response = web.StreamResponse(headers={"ETag": entry["etag"]})
        response.content_type = "application/octet-stream"
        response.content_length = entry["size"]
        await response.prepare(request)
        for block in read_object(entry["paths"]):
            await response.write(block)
        await response.write_eof()
        return response

    @staticmethod
    def _callback_of(request):
        """The callback the request asks for: None without one, False when unreadable."""
        header = request.headers.get("x-oss-callback")
        if not header:
            return None
        try:
            callback = json.loads(base64.b64decode(header, validate=True))
            variables = request.headers.get("x-oss-callback-var")
            custom = json.loads(base64.b64decode(variables, validate=True)) if variables else {}
            if not isinstance(callback, dict) or not callback.get("callbackUrl") \
                    or not isinstance(custom, dict):
                return False
        except (ValueError, TypeError):
            return False
        callback["variables"] = custom
        return callback

    async def _call_back(self, callback, bucket, key, etag, size, headers):
        body_type = callback.get("callbackBodyType") or "application/x-www-form-urlencoded"
        form = body_type.startswith("application/x-www-form-urlencoded")
        values = {"bucket": bucket, "object": key, "etag": etag.strip('"'), "size": str(size),
                  "mimeType": "application/octet-stream"}
        values.update({str(k): str(v) for k, v in callback["variables"].items()})

        def substitute(found):
            value = values.get(found.group(1), "")
            return quote_plus(value) if form else value

        body = re.sub(r"\$\{([^}]+)\}", substitute, str(callback.get("callbackBody", "")))
        # Made once: reading the CA for every finished upload cost more than the call.
        if self._callback_context is None:
            self._callback_context = ssl.create_default_context(
                cafile=self.service.tls_paths["ca.pem"])
        context = self._callback_context
        record = {"url": callback["callbackUrl"], "body": body, "status": None}
        self.callbacks.append(record)
        try:
            timeout = aiohttp.ClientTimeout(total=CALLBACK_TIMEOUT_S)
            async with aiohttp.ClientSession(timeout=timeout) as session:
                async with session.post(callback["callbackUrl"], data=body.encode(),
                                        headers={"Content-Type": body_type},
                                        ssl=context) as reply:
                    record["status"] = reply.status
                    text = await reply.read()
                    json.loads(text)
        except (aiohttp.ClientError, asyncio.TimeoutError, ValueError) as error:
            record["error"] = str(error)
            return error_reply(203, "CallbackFailed", "the callback failed")
        if record["status"] != 200:
            return error_reply(203, "CallbackFailed",
                               "the callback answered %d" % record["status"])
        return web.Response(body=text, content_type="application/json",
                            headers=dict(headers, **{"x-oss-request-id": _request_id()}))
