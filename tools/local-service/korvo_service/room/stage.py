"""The stage of each room as the forwarded room messages imply it (docs/room-protocol.md):
who waits in the connect line, who is on stage under which RTC id, the main view and the
rights granted. The connect list (/front/getInteractStatus) is answered from it.

A participant is keyed by its unique id (the "userId" of its LOGIN); its RTC id is learnt
from its join request and hang-up and is the unique id until then.
"""


def _status_number(value):
    """A permission status as the client reads it: text as an unsigned number, "0x1" too."""
    try:
        return int(str(value), 0)
    except ValueError:
        return 0


class RoomStage:
    def __init__(self):
        self.waiting = {}  # unique id -> RTC id, in the order of arrival
        self.on_stage = {}  # unique id -> RTC id, in the order of arrival
        self.invited = set()  # unique ids invited and not yet answered
        self.rtc_ids = {}  # unique id -> the RTC id it last announced
        self.rights = {}  # unique id -> {"paint", "speaker", "voice", "banned"}
        self.master = ""  # RTC id of the main view

    def rtc_id(self, unique_id):
        return self.rtc_ids.get(unique_id, unique_id)

    def _unique_of_rtc(self, rtc_id):
        for unique_id, known in list(self.on_stage.items()) + list(self.waiting.items()):
            if known == rtc_id:
                return unique_id
        return rtc_id

    def wait(self, unique_id):
        self.on_stage.pop(unique_id, None)
        self.waiting[unique_id] = self.rtc_id(unique_id)

    def go_on_stage(self, unique_id):
        self.waiting.pop(unique_id, None)
        self.invited.discard(unique_id)
        self.on_stage[unique_id] = self.rtc_id(unique_id)

    def leave(self, unique_id):
        self.waiting.pop(unique_id, None)
        self.on_stage.pop(unique_id, None)
        self.invited.discard(unique_id)

    # --- the stage messages ------------------------------------------------------------

    def join_request(self, sender_id, payload):
        """A raised hand (status 1) joins the connect line; status 0 takes up an invitation
        that needs no answer and so is on stage."""
        user = payload.get("user") if isinstance(payload.get("user"), dict) else {}
        unique_id = str(user.get("loginId") or sender_id)
        if user.get("userId"):
            self.rtc_ids[unique_id] = str(user["userId"])
        if payload.get("status") == 0:
            self.go_on_stage(unique_id)
        elif unique_id not in self.on_stage:
            self.wait(unique_id)

    def join_response(self, payload):
        user = payload.get("user") if isinstance(payload.get("user"), dict) else {}
        if user.get("userId"):
            self.invited.add(str(user["userId"]))

    def join_answer(self, sender_id, payload):
        """Accepted: on stage. Declined: back in the connect line."""
        unique_id = str(payload.get("userId") or sender_id)
        self.invited.discard(unique_id)
        if payload.get("status") == 1:
            self.go_on_stage(unique_id)
        else:
            self.wait(unique_id)

    def join_leave(self, payload):
        user = payload.get("user") if isinstance(payload.get("user"), dict) else {}
        self.leave(self._unique_of_rtc(str(user.get("userId", ""))))

    def switch_view(self, payload):
        self.master = str(payload.get("userId", ""))

    # --- room commands -----------------------------------------------------------------

    def permission(self, payload):
        """TEACHER_SET_PERMISSION: "voice" puts a participant on stage (1) or takes it off
        (0, the host closing the connection); every type is kept as a right."""
        unique_id = str(payload.get("userId", ""))
        kind = payload.get("type")
        if not unique_id or kind not in ("voice", "speaker", "paint"):
            return
        status = _status_number(payload.get("status", "0"))
        self.rights.setdefault(unique_id, {})[kind] = 1 if status else 0
        if kind == "voice":
            if status:
                self.go_on_stage(unique_id)
            else:
                self.leave(unique_id)

    def shield(self, unique_id, banned):
        self.rights.setdefault(unique_id, {})["banned"] = 1 if banned else 0

    def kick(self, unique_id):
        self.leave(unique_id)
        self.rights.pop(unique_id, None)

    def reset_rights(self):
        """/front/deletePermission: the drawing and speaker rights granted are withdrawn."""
        for rights in self.rights.values():
            rights.pop("paint", None)
            rights.pop("speaker", None)

    # --- the connect list --------------------------------------------------------------

    def entry(self, unique_id, rtc_id, user):
        """One list element: the participant's record (from its login) under its login id
        and RTC id, its chat ban and rights in its own "classStatus"."""
        element = {key: value for key, value in (user or {}).items() if key != "roomId"}
        element.update(loginId=unique_id, userId=rtc_id)
        class_status = dict(element.get("classStatus") or {"banned": 0})
        class_status.update(self.rights.get(unique_id, {}))
        element["classStatus"] = class_status
        return element

    def interact_status(self, users):
        """users: unique id -> the login record of each logged-in participant."""
        return {
            "joinList": [self.entry(u, r, users.get(u)) for u, r in self.on_stage.items()],
            "waitList": [self.entry(u, r, users.get(u)) for u, r in self.waiting.items()],
            "master": self.master,
        }

    def describe(self):
        return {"waiting": self.waiting, "onStage": self.on_stage,
                "invited": sorted(self.invited), "rtcIds": self.rtc_ids,
                "rights": self.rights, "master": self.master}


class StageBook:
    """The stages of every room id."""

    def __init__(self):
        self.rooms = {}

    def of(self, room_id):
        return self.rooms.setdefault(room_id, RoomStage())

    def peek(self, room_id):
        """The stage of a room for reading; an empty one, not kept, when it has none."""
        return self.rooms.get(room_id) or RoomStage()

    def clear(self):
        self.rooms.clear()

    def describe(self):
        return {room_id: stage.describe() for room_id, stage in self.rooms.items()}
