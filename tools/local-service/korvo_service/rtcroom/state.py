"""Rooms of the local RTC service: the clients joined over the WebSocket, the simulated
remote users the admin API drives, the CDN pushes with their mixes, and what each client
reported it published."""

import time

SUCCESS = 0
CODE_NETWORK = 5001
CODE_AUTH = 5002
CODE_ROOM_CLOSED = 5003
CODE_REPEATED = 5004
CODE_SUBSCRIBE_FAILED = 5011
CODE_NO_STREAM = 5013

TRACK_AUDIO = 1
TRACK_VIDEO = 2

RTMP_IDLE = 0
RTMP_RUNNING = 1
RTMP_FAILURE = 2
RTMP_LOST = 4


def now_ms():
    return int(time.time() * 1000)


class Member:
    """A client in a room, on its WebSocket."""

    def __init__(self, connection, join):
        self.connection = connection
        self.user_id = join.get("userId", "")
        self.app_id = join.get("appId", "")
        self.room_id = join.get("roomId", "")
        self.sdk = join.get("sdk", "")
        self.rejoined = bool(join.get("rejoin"))
        self.joined_at = now_ms()
        self.published = {}      # media type -> {"video", "audio"}
        self.mutes = {"audio": False, "video": False}
        self.profile = {}
        self.stats = {}
        self.stats_history = []  # (service ms, stats) for the rate over wall time
        self.subscriptions = set()

    def publishing(self):
        return bool(self.published)

    def frame_rate(self):
        """Frames per second of the video the client pushed, from its own time stamps."""
        video = self.stats.get("video", {})
        frames, first, last = video.get("frames", 0), video.get("firstTs", -1), video.get("lastTs", -1)
        if frames < 2 or first < 0 or last <= first:
            return 0.0
        return round((frames - 1) * 1000.0 / (last - first), 2)

    def describe(self):
        return {
            "userId": self.user_id, "appId": self.app_id, "roomId": self.room_id,
            "sdk": self.sdk, "rejoined": self.rejoined, "joinedAt": self.joined_at,
            "published": {str(k): v for k, v in self.published.items()},
            "mutes": dict(self.mutes), "profile": dict(self.profile),
            "stats": self.stats, "fps": self.frame_rate(),
            "subscriptions": sorted("%s/%d" % s for s in self.subscriptions),
        }


class SimUser:
    """A remote user simulated by the service."""

    def __init__(self, uid):
        self.uid = uid
        self.streams = {}   # media type -> {"video", "audio"}
        self.mutes = {"audio": False, "video": False}
        self.volume = 40
        self.received = {}  # publishing client's user id -> its last video as it arrived

    def receive(self, member):
        """The video a publishing client reported reaches this user as a viewer."""
        video = member.stats.get("video", {})
        if not member.publishing() or member.mutes.get("video") or not video.get("frames"):
            return
        self.received[member.user_id] = {k: video.get(k) for k in
                                         ("frames", "width", "height", "luma")}

    def describe(self):
        return {"uid": self.uid, "streams": {str(k): v for k, v in self.streams.items()},
                "mutes": dict(self.mutes), "volume": self.volume,
                "received": dict(self.received)}


class Room:
    def __init__(self, room_id):
        self.room_id = room_id
        self.members = {}    # user id -> Member
        self.users = {}      # uid -> SimUser
        self.pushes = {}     # url -> {"state", "mix", "code", "by"}
        self.mixes = []      # every mix the room was given, oldest first

    def describe(self):
        return {
            "roomId": self.room_id,
            "members": {uid: m.describe() for uid, m in self.members.items()},
            "users": {uid: u.describe() for uid, u in self.users.items()},
            "pushes": self.pushes,
            "mixes": self.mixes,
        }


class Settings:
    """Faults and answers set through the admin API; a reset restores these."""

    def __init__(self):
        self.refuse_join = None          # a join result code to answer every join with
        self.refuse_connections = 0      # connections closed at once before a join
        self.publish_result = []         # codes for the next publishes, in turn
        self.subscribe_fail = 0          # subscribes to answer with 5011
        self.push_delay_ms = 50
        self.push_result = RTMP_RUNNING  # the state a new push reaches
        self.quality = 1                 # network quality reported to each client
        self.report_interval_ms = 1000

    def update(self, body):
        for key in ("refuse_join", "refuse_connections", "publish_result", "subscribe_fail",
                    "push_delay_ms", "push_result", "quality", "report_interval_ms"):
            if key in body:
                setattr(self, key, body[key])
        if isinstance(self.publish_result, int):
            self.publish_result = [self.publish_result]

    def describe(self):
        return dict(vars(self))


class RtcState:
    def __init__(self):
        self.rooms = {}
        self.settings = Settings()
        self.log = []       # what the clients sent (stats left out), in order
        self.seq = 0

    def room(self, room_id):
        if room_id not in self.rooms:
            self.rooms[room_id] = Room(room_id)
        return self.rooms[room_id]

    def record(self, room_id, user_id, message):
        self.seq += 1
        self.log.append({"seq": self.seq, "t": now_ms(), "roomId": room_id, "userId": user_id,
                         "message": message})

    def reset(self):
        """Settings, logs, simulated users and pushes go; joined clients stay."""
        self.settings = Settings()
        self.log.clear()
        for room_id in list(self.rooms):
            room = self.rooms[room_id]
            if not room.members:
                del self.rooms[room_id]
                continue
            room.users.clear()
            room.pushes.clear()
            room.mixes.clear()
