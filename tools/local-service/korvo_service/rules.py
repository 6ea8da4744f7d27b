"""Replies and faults set through the admin API, matched before the normal handlers."""

import asyncio
import itertools
import json
import re
import socket
import struct

from aiohttp import web

MAX_DELAY_MS = 120_000
ACTIONS = ("reply", "bad_json", "reset", "truncate", "pass")


class RuleError(ValueError):
    pass


class Rule:
    """One reply or fault for the requests it matches.

    Keys: listener ("api"), method (any), path (exact) or path_regex, query (name -> value,
    all must match), times (unlimited), action (reply | bad_json | reset | truncate),
    status (200), body (text) or json (any JSON value), content_type, headers, delay_ms.
    """

    def __init__(self, rule_id, settings):
        if not isinstance(settings, dict):
            raise RuleError("a rule is a JSON object")
        if "path" not in settings and "path_regex" not in settings:
            raise RuleError("a rule needs path or path_regex")
        self.id = rule_id
        self.settings = dict(settings, id=rule_id)
        self.listener = settings.get("listener", "api")
        self.method = settings.get("method")
        self.path = settings.get("path")
        self.path_regex = re.compile(settings["path_regex"]) if "path_regex" in settings else None
        self.query = settings.get("query") or {}
        self.times = settings.get("times")
        self.action = settings.get("action", "reply")
        if self.action not in ACTIONS:
            raise RuleError("unknown action " + str(self.action))
        self.status = int(settings.get("status", 200))
        self.delay_ms = min(max(int(settings.get("delay_ms", 0)), 0), MAX_DELAY_MS)
        self.headers = settings.get("headers") or {}
        if "json" in settings:
            self.body = json.dumps(settings["json"]).encode()
            self.content_type = settings.get("content_type", "application/json")
        else:
            self.body = str(settings.get("body", "")).encode()
            self.content_type = settings.get("content_type", "text/plain")
        if self.action == "bad_json":
            self.body = b'{"code":200,"data":{bad'
            self.content_type = "application/json"

    def matches(self, listener, request, query):
        if listener != self.listener:
            return False
        if self.method and request.method != self.method.upper():
            return False
        if self.path is not None and request.path != self.path:
            return False
        if self.path_regex and not self.path_regex.fullmatch(request.path):
            return False
        return all(query.get(name) == str(value) for name, value in self.query.items())


class RuleBook:
    def __init__(self):
        self.rules = []
        self.ids = itertools.count(1)

    def add(self, settings):
        rule = Rule(next(self.ids), settings)
        self.rules.append(rule)
        return rule

    def clear(self):
        self.rules.clear()

    def take(self, listener, request, query):
        """The first matching rule, counting one use of it."""
        for rule in self.rules:
            if rule.matches(listener, request, query):
                if rule.times is not None:
                    rule.times -= 1
                    if rule.times <= 0:
                        self.rules.remove(rule)
                return rule
        return None


def abort_with_reset(request):
    transport = request.transport
    if transport is None:
        return
    sock = transport.get_extra_info("socket")
    if sock is not None:
        # Linger 0 makes the close send a TCP reset instead of a clean shutdown.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    transport.abort()


async def wait(rule):
    """The rule's delay, before anything answers."""
    if rule.delay_ms:
        await asyncio.sleep(rule.delay_ms / 1000)


async def apply(rule, request, record):
    """Answers request as rule says; returns the response or raises to drop it."""
    await wait(rule)
    if rule.action == "reset":
        record["outcome"] = "reset"
        abort_with_reset(request)
        raise asyncio.CancelledError()
    if rule.action == "truncate":
        response = web.StreamResponse(status=rule.status, headers=rule.headers)
        response.content_type = rule.content_type
        body = rule.body or b"x" * 64
        response.content_length = len(body) + 1024
        await response.prepare(request)
        await response.write(body[: max(1, len(body) // 2)])
        record["outcome"] = "truncated"
        record["status"] = rule.status
        await asyncio.sleep(0.05)
        request.transport.close()
        raise asyncio.CancelledError()
    return web.Response(status=rule.status, body=rule.body, headers=rule.headers,
                        content_type=rule.content_type.split(";")[0])
