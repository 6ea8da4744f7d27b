"""Recomputes the sign of every signed request and compares it with the one sent.

md5(text, upper) is the client's GenerateMd5: lower-case hex for the flag false, upper-case
for true; signs are compared exactly, so a sign made with the wrong flag is wrong.
"""

import hashlib
import re
from urllib.parse import unquote

LOGIN_SALT = "lumo.quest.fix"
DOCUMENT_SALT = "tasvermel"
UPLOAD_SALT = "dromble_kin"
CHAT_HOST_SALT = "quenaLorpTiva"

MODES = ("strict", "warn", "off")


class SignError(Exception):
    """The request lacks what its sign is made of."""


def md5(text, upper):
    digest = hashlib.md5(text.encode("utf-8")).hexdigest()
    return digest.upper() if upper else digest


def _get(params, name):
    if name not in params:
        raise SignError("missing parameter " + name)
    return params[name]


def secret_sorted_sign(params, fixtures, skip=("sign",)):
    """The application secret, every parameter but the sign as name + value in the order
    of the names, the secret again; upper-case digest."""
    secret = fixtures.app_secret(_get(params, "appId"))
    if secret is None:
        raise SignError("unknown appId")
    names = sorted(name for name in params if name not in skip)
    return md5(secret + "".join(name + params[name] for name in names) + secret, True)


def _same_time(params):
    if "clientTs" in params and params["clientTs"] != _get(params, "timestamp"):
        raise SignError("clientTs differs from timestamp")


def _teacher_login(p, match, fixtures):
    return md5(LOGIN_SALT + _get(p, "number") + _get(p, "passwd") + _get(p, "timestamp"), False)


def _number_and_time(p, match, fixtures):
    return md5(LOGIN_SALT + _get(p, "number") + _get(p, "timestamp"), False)


CLIENT_OF_SCENE = {"alone": "Assistant", "topclass": "Topclass", "ppt": "class"}


def _rtc_auth(p, match, fixtures):
    _same_time(p)
    if p.get("client") != CLIENT_OF_SCENE.get(_get(p, "scene"), ""):
        raise SignError("client does not match the scene")
    if "channel" in match and "channelId" in p:
        raise SignError("mic-auth carries its channel in the path only")
    if "userId" in p and p["userId"] != _get(p, "uid"):
        raise SignError("userId differs from uid")
    return secret_sorted_sign(p, fixtures)


def _chat_token(p, match, fixtures):
    if p.get("origin") != "client":
        raise SignError("origin must be client")
    return secret_sorted_sign(p, fixtures)


def _chat_host(p, match, fixtures):
    return md5(CHAT_HOST_SALT + "roomId" + _get(p, "roomId") + "timestamp" +
               _get(p, "timestamp") + CHAT_HOST_SALT, True)


def _document_list(p, match, fixtures):
    if _get(p, "channelId") != match["channel"]:
        raise SignError("channelId differs from the path")
    return md5(p["channelId"] + DOCUMENT_SALT, True)


def _document_delete(p, match, fixtures):
    if _get(p, "channelId") != match["channel"] or _get(p, "fileId") != match["file"]:
        raise SignError("channelId or fileId differs from the path")
    return md5(p["channelId"] + p["fileId"] + DOCUMENT_SALT, True)


def _upload_token(p, match, fixtures):
    return md5(UPLOAD_SALT + _get(p, "fileId") + _get(p, "timestamp") + _get(p, "type"), False)


# (methods or None for any, path pattern, where the values travel, sign rule)
SIGNED_REQUESTS = [
    (None, r"/live/client/teacher_login\.json", "query", _teacher_login),
    (None, r"/live/client/livestatus/end", "query", _number_and_time),
    (None, r"/api/v2/notify_stream2\.json", "query", _number_and_time),
    (None, r"/live/v2/channels/(?P<channel>[^/]+)/mic-auth", "query", _rtc_auth),
    (None, r"/live/v3/(trtc|ucloud)/auth", "query", _rtc_auth),
    (None, r"/live/v3/channel/common/get-chat-token", "query", _chat_token),
    (None, r"/front/getPPTStatus", "query", _chat_host),
    (None, r"/front/deletePermission", "form", _chat_host),
    (("GET",), r"/api/channel/(?P<channel>[^/]+)/file", "query", _document_list),
    (("DELETE",), r"/api/channel/(?P<channel>[^/]+)/file/(?P<file>[^/]+)", "query",
     _document_delete),
    (None, r"/ali/oss/upload/token", "query", _upload_token),
]


class SignChecker:
    def __init__(self, fixtures):
        self.fixtures = fixtures
        self.mode = "strict"
        self.rules = []
        for methods, pattern, source, rule in SIGNED_REQUESTS:
            self.register(pattern, rule, methods=methods, source=source)

    def register(self, pattern, rule, methods=None, source="query"):
        """rule(params, path_values, fixtures) -> the expected sign; raises SignError.
        path_values are the named groups of pattern, percent-decoded."""
        self.rules.append((methods, re.compile(pattern), source, rule))

    def check(self, method, raw_path, query, form):
        """(verdict, detail): verdict None for an unsigned request, else "ok", "missing"
        or "bad". raw_path is the path as sent (segments still percent-encoded); query and
        form are lists of [name, value]; the last value of a name wins."""
        for methods, pattern, source, rule in self.rules:
            found = pattern.fullmatch(raw_path)
            if not found or (methods and method not in methods):
                continue
            match = {name: unquote(value) for name, value in found.groupdict().items()}
            params = dict(form or []) if source == "form" else dict(query)
            if "sign" not in params:
                return "missing", "no sign parameter"
            try:
                expected = rule(params, match, self.fixtures)
            except SignError as error:
                return "bad", str(error)
            if params["sign"] == expected:
                return "ok", None
            return "bad", "sign differs from the recomputed one"
        return None, None
