"""Documents: the upload token, the object storage on a listener of its own (host in the
token's "endpoint"), the conversion, the channel's document list, delete and page images.
See the package korvo_service.documents."""

from ..documents import admin, http
from ..documents.library import Library
from ..documents.storage import Storage


def setup(service):
    storage_app = service.new_app("storage", read_bodies=False)
    service.add_listener("storage", storage_app, use_tls=True)
    library = Library()
    storage = Storage(service)
    storage.attach(storage_app)
    http.setup(service, library, storage)
    admin.setup(service, library, storage)
    service.on_reset(library.reset)
    service.on_reset(storage.reset)
    service.documents = library
    service.storage = storage
