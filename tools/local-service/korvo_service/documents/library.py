"""The channels' documents as the service keeps them, with their conversion.

A document is made by the upload token (status waitUpload), becomes waitConvert when the
storage calls back after its upload, and normal (or failConvert, when set so) once
convert_delay_ms have passed; every status query and list request looks at the clock.
The list shows documents from waitConvert on, except failed ones.
"""

import copy
import json
import os
import time
from urllib.parse import quote


DEMO_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo.json")
FIRST_AUTO_ID = 1001
DEFAULT_SETTINGS = {
    # Time from the upload's callback to the end of the conversion.
    "convert_delay_ms": 3000,
    # What a conversion ends in unless set for the document: "normal" or "failConvert".
    "conversion": "normal",
}


class Document:
    def __init__(self, auto_id, file_id, channel_id, name, doc_type):
        self.auto_id = auto_id
        self.file_id = file_id
        self.channel_id = channel_id
        self.name = name
        self.type = doc_type
        self.status = "waitUpload"
        self.pages = 0
        self.ready_at = None
        # Set through the admin API: the conversion's end and page count, missing pages.
        self.result = None
        self.forced_pages = None
        self.missing_pages = set()
        self.object_key = ""

    def page_url(self, base, page, small):
        name = "%s_%04d%s.jpeg" % (self.file_id, page, "_s" if small else "")
        return "%s/documents/pages/%s/%s" % (base, quote(self.file_id, safe=""),
                                             quote(name, safe=""))

    def images(self, base, small):
        if self.status != "normal":
            return []
        return [self.page_url(base, page, small) for page in range(self.pages)]

    def listing(self, base):
        """The element of the document list."""
        return {"autoId": self.auto_id, "id": self.file_id, "name": self.name,
                "totalPage": self.pages if self.status == "normal" else 0,
                "type": self.type, "status": self.status,
                "images": self.images(base, False), "smallImages": self.images(base, True)}

    def describe(self, base):
        return dict(self.listing(base), channelId=self.channel_id, objectKey=self.object_key,
                    missingPages=sorted(self.missing_pages), readyAt=self.ready_at)


class Library:
    def __init__(self):
        self.reset()

    def reset(self):
        self.documents = {}
        self.next_auto_id = FIRST_AUTO_ID
        self.settings = copy.deepcopy(DEFAULT_SETTINGS)
        with open(DEMO_PATH, encoding="utf-8") as source:
            demo = json.load(source)
        for channel_id, entries in demo.items():
            for entry in entries:
                self.add(channel_id, entry["id"], entry["name"], entry["type"], "normal",
                         entry["pages"])

    def add(self, channel_id, file_id, name, doc_type, status="waitUpload", page_count=0):
        document = Document(self.next_auto_id, file_id, channel_id, name, doc_type)
        self.next_auto_id += 1
        document.status = status
        document.pages = page_count if status == "normal" else 0
        document.forced_pages = page_count or None
        if status == "waitConvert":
            document.ready_at = self._ready_time()
        self.documents[file_id] = document
        return document

    def find(self, file_id):
        document = self.documents.get(file_id)
        if document:
            self.advance(document)
        return document

    def remove(self, file_id):
        return self.documents.pop(file_id, None)

    def channel(self, channel_id):
        found = [d for d in self.documents.values() if d.channel_id == channel_id]
        for document in found:
            self.advance(document)
        return sorted(found, key=lambda d: d.auto_id)

    def uploaded(self, document, page_count):
        """The storage's callback: the file is there, its conversion begins."""
        document.status = "waitConvert"
        document.ready_at = self._ready_time()
        document.pages = 0
        if document.forced_pages is None:
            document.forced_pages = page_count

    def convert_now(self, document, result=None, page_count=None):
        if result:
            document.result = result
        if page_count is not None:
            document.forced_pages = page_count
        if document.status in ("waitConvert", "waitUpload"):
            document.status = "waitConvert"
            document.ready_at = time.monotonic()
        self.advance(document)

    def advance(self, document):
        if document.status != "waitConvert" or time.monotonic() < document.ready_at:
            return
        document.status = document.result or self.settings["conversion"]
        document.pages = (document.forced_pages or 1) if document.status == "normal" else 0

    def _ready_time(self):
        return time.monotonic() + max(int(self.settings["convert_delay_ms"]), 0) / 1000
