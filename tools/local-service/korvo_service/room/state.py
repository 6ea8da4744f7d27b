"""What the room keeps: chat tokens, connected clients, received events, the stage of
each room and the acknowledgement policy the admin API sets."""

import itertools
import json
import time

from .stage import StageBook

ACK_MODES = ("ack", "none", "late", "nonstring")
DEFAULT_REPLY = "ok"


class AckPolicy:
    """How the room answers acknowledgement requests.

    mode: ack (reply with the text "reply"), none (no acknowledgement at all), late
    (reply after delay_ms), nonstring (reply with a JSON number). times: the policy holds
    for that many events and then falls back to ack; unlimited when missing. events: the
    event names it applies to (all when missing). data_contains: only events whose first
    datum is a text containing it (a request the room never confirms, say). The room login
    is acknowledged normally unless include_login is true.
    """

    def __init__(self, spec=None):
        spec = dict(spec or {})
        self.mode = spec.get("mode", "ack")
        if self.mode not in ACK_MODES:
            raise ValueError("mode is one of " + ", ".join(ACK_MODES))
        self.reply = str(spec.get("reply", DEFAULT_REPLY))
        self.delay_ms = max(0, min(int(spec.get("delay_ms", 3000)), 120_000))
        self.times = spec.get("times")
        if self.times is not None:
            self.times = int(self.times)
        self.events = spec.get("events")
        self.include_login = bool(spec.get("include_login", False))
        self.data_contains = spec.get("data_contains")
        self.spec = dict(spec, mode=self.mode)

    def applies(self, event, is_login, data=None):
        if is_login and not self.include_login:
            return False
        if self.data_contains is not None and not (
                isinstance(data, str) and self.data_contains in data):
            return False
        return self.events is None or event in self.events


class Client:
    def __init__(self, sid, environ, token):
        self.sid = sid
        self.environ = environ
        self.token = token
        self.query = environ.get("QUERY_STRING", "")
        self.connected_at = time.time()
        self.login = None  # the LOGIN payload once the client has logged in

    def describe(self):
        return {"sid": self.sid, "token": self.token, "query": self.query,
                "connected_at": self.connected_at, "logged_in": self.login is not None,
                "login": self.login}


class RoomState:
    def __init__(self, issued_tokens):
        self.issued_tokens = issued_tokens  # () -> the chat tokens the service handed out
        self.expired = set()
        self.clients = {}  # sid -> Client
        self.received = []
        self.connections = []  # every accepted or refused connect, oldest first
        self.seq = itertools.count(1)
        self.policies = []  # applied in order, each for its "times"; then plain ack
        self.require_token = True
        self.stages = StageBook()  # room id -> what the stage messages made of it
        self.slides = {}  # room id -> the document position its slice messages set
        # room id -> userId -> a participant listed without a connection of its own
        # (admin: a crowd too large to connect one by one)
        self.listed_only = {}
        # changes of the listed participants held back until a page of the users list is
        # asked for: (roomId, page, change), applied once, oldest first
        self.listed_later = []

    def reset(self):
        self.stages.clear()
        self.slides.clear()
        self.listed_only.clear()
        self.listed_later.clear()
        self.received.clear()
        self.connections.clear()
        self.policies = []
        self.require_token = True
        self.expired.clear()

    def set_policies(self, specs):
        policies = [AckPolicy(spec) for spec in specs]
        if any(p.times is None for p in policies[:-1]):
            raise ValueError("only the last policy of a sequence may lack times")
        self.policies = policies

    def describe_policies(self):
        return [dict(p.spec, times_left=p.times) for p in self.policies]

    def token_accepted(self, token):
        if not self.require_token:
            return True
        return token in self.issued_tokens() and token not in self.expired

    def expire_tokens(self):
        self.expired.update(self.issued_tokens())

    def take_policy(self, event, is_login, data=None):
        """The acknowledgement policy for one received event, counting one use."""
        if not self.policies or not self.policies[0].applies(event, is_login, data):
            return AckPolicy()
        policy = self.policies[0]
        if policy.times is not None:
            policy.times -= 1
            if policy.times <= 0:
                self.policies.pop(0)
        return policy

    def record(self, sid, event, args, ack_mode):
        data = args[0] if args else None
        parsed = None
        if isinstance(data, str):
            try:
                parsed = json.loads(data)
            except ValueError:
                parsed = None
        entry = {"seq": next(self.seq), "time": time.time(), "sid": sid, "event": event,
                 "data": data, "args": list(args), "parsed": parsed, "ack": ack_mode}
        self.received.append(entry)
        return entry

    def change_listed(self, room_id, change):
        """Lists change["add"] more participants ("<prefix><number>", nick "<Prefix>
        <number>", numbers not yet used) after the others, then takes out those of
        change["remove"]; answers the room's listed participants."""
        crowd = self.listed_only.setdefault(room_id, {})
        prefix = str(change.get("prefix", "crowd-"))
        added, number = 0, 0
        while added < int(change.get("add", 0)):
            number += 1
            user_id = "%s%d" % (prefix, number)
            if user_id in crowd:
                continue
            added += 1
            crowd[user_id] = {"userId": user_id, "nick": "%s %d" % (prefix.strip("-"), number),
                              "userType": str(change.get("userType", "student")),
                              "uid": user_id, "pic": "", "actor": "", "roomId": room_id,
                              "classStatus": {"banned": 0}}
        for user_id in change.get("remove", []):
            crowd.pop(str(user_id), None)
        return crowd

    def change_listed_for_page(self, room_id, page):
        """Applies the held-back changes of that room that wait for that page."""
        due = [entry for entry in self.listed_later if entry[:2] == (room_id, page)]
        self.listed_later = [entry for entry in self.listed_later if entry[:2] != (room_id, page)]
        for _, _, change in due:
            self.change_listed(room_id, change)

    def room_users(self, room_id):
        """(count, iterator) of the users of that room as logged_in_users lists them,
        without copying a crowd: a page of a large room costs what the page holds."""
        connected = [c.login for c in self.clients.values()
                     if c.login is not None and c.login.get("roomId") in ("", room_id)]
        # A crowd's participants carry the room id it is kept under.
        crowds = [crowd for key, crowd in self.listed_only.items() if key in ("", room_id)]
        count = len(connected) + sum(len(crowd) for crowd in crowds)
        return count, itertools.chain(connected, *(crowd.values() for crowd in crowds))

    def logged_in_users(self):
        """The connected clients that logged in, in the order they connected, then the
        participants listed without a connection, in the order they were added."""
        users = [c.login for c in self.clients.values() if c.login is not None]
        for crowd in self.listed_only.values():
            users.extend(crowd.values())
        return users
