"""Every request any listener receives, kept in memory and listed by the admin API."""

import time
from email import policy
from email.parser import BytesParser
from urllib.parse import parse_qsl

BODY_LIMIT = 256 * 1024


def parse_query(raw):
    return parse_qsl(raw, keep_blank_values=True)


def parse_form(content_type, body):
    """Fields of a url-encoded or multipart body as [name, value] pairs, else None."""
    if content_type.startswith("multipart/form-data"):
        message = BytesParser(policy=policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
        fields = []
        for part in message.iter_parts():
            name = part.get_param("name", header="content-disposition")
            payload = part.get_payload(decode=True) or b""
            fields.append([name, payload.decode("utf-8", "replace")])
        return fields
    if content_type.startswith("application/x-www-form-urlencoded"):
        return [list(pair) for pair in parse_qsl(body.decode("utf-8", "replace"),
                                                 keep_blank_values=True)]
    return None


class Recorder:
    def __init__(self):
        self.records = []
        self.next_id = 1

    def clear(self):
        self.records.clear()

    def add(self, listener, request, body):
        """body None: the handler reads it; only its announced size is kept."""
        raw_query = request.rel_url.raw_query_string
        size = request.content_length or 0 if body is None else len(body)
        body = b"" if body is None else body
        record = {
            "id": self.next_id,
            "time": time.time(),
            "listener": listener,
            "method": request.method,
            "path": request.path,
            "raw_path": request.rel_url.raw_path,
            "raw_query": raw_query,
            "query": [list(pair) for pair in parse_query(raw_query)],
            "headers": {name.lower(): value for name, value in request.headers.items()},
            "header_lines": [[name, value] for name, value in request.headers.items()],
            "body": body[:BODY_LIMIT].decode("utf-8", "replace"),
            "body_size": size,
            "form": parse_form(request.headers.get("Content-Type", ""), body),
            "sign": None,
            "sign_detail": None,
            "rule": None,
            "status": None,
            "outcome": "pending",
        }
        self.next_id += 1
        self.records.append(record)
        return record

    def select(self, since=0, path=None, path_prefix=None, method=None, listener=None):
        return [r for r in self.records
                if r["id"] > since
                and (path is None or r["path"] == path)
                and (path_prefix is None or r["path"].startswith(path_prefix))
                and (method is None or r["method"] == method)
                and (listener is None or r["listener"] == listener)]
