"""The document shown in each room, as the presenter's slice messages set it.

"onSliceStart", "onSliceOpen" and "onSliceControl" carry the document's autoId, page and
animation step in "data"; the room keeps the last one of each room (forwarding.py passes
the messages on to the other clients). The web API's document status
(/front/getPPTStatus) reports it to clients that join later, and
GET /admin/room/slides shows every room's. Importing the module installs it.
"""

from . import server

SLICE_EVENTS = ("onSliceStart", "onSliceOpen", "onSliceControl")


def _room_of(client, payload):
    return (client.login or {}).get("roomId") or str(payload.get("roomId", ""))


def _position(data):
    if not isinstance(data, dict):
        return None
    values = [data.get(key, 0) for key in ("autoId", "pageId", "step")]
    if not all(isinstance(value, int) and not isinstance(value, bool) for value in values):
        return None
    return dict(zip(("autoId", "pageId", "step"), values))


def on_slice(room, client, payload):
    position = _position(payload.get("data"))
    room_id = _room_of(client, payload)
    if position is None or not room_id:
        return
    room.state.slides[room_id] = dict(position, event=payload.get("EVENT"),
                                      userId=str((client.login or {}).get("userId", "")))


for _event in SLICE_EVENTS:
    server.register_message(_event)(on_slice)
