"""Teacher sign-in, the RTC credentials of the three vendors and the chat token.

Demo channels (fixtures "channels") sign in by number and password; each has a teacher and
a guest password. Fault channels (fixtures "faultChannels") answer with the fault named:
wrong-password, update-required, not-json, bad-member-types (a sign-in reply whose
"InteractUid" is a number), bad-rtc-reply (a normal RTC sign-in whose credential reply
cannot be decrypted) or bad-rtc-members (its credentials decrypt to a JSON array).

Credentials travel as the client expects them: hex of AES-128-CBC (the project's key and
IV, read from the client's own source) of base64 of the JSON text.
"""

import base64
import copy
import hashlib
import json
import os
import re
import secrets

from aiohttp import web
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from . import share

KEY_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                        "UI", "room", "RtcCipherKey.h")
FAULT_TEMPLATE = "100002"


def read_cipher_key(path=KEY_FILE):
    """(key, iv) as bytes from the client's constants."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    key = re.search(r'kRtcCipherKey\[\]\s*=\s*"([^"]{16})"', text)
    iv = re.search(r'kRtcCipherIv\[\]\s*=\s*"([0-9]{16})"', text)
    if not key or not iv:
        raise RuntimeError("no RTC cipher key and IV in " + path)
    return key.group(1).encode("ascii"), iv.group(1).encode("ascii")


def seal(json_text, key, iv):
    """hex(AES-128-CBC(base64(json))), PKCS#7 padded: the pad bytes are not base64
    characters, so the client's lenient base64 decoding drops them."""
    plain = base64.b64encode(json_text.encode("utf-8"))
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return (encryptor.update(padded) + encryptor.finalize()).hex()


# A refused sign-in's words, in the language the client asks for (Accept-Language);
# both when it names none.
REFUSALS = {
    "wrong-password": ("密码错误", "Wrong password"),
    "no-channel": ("频道不存在", "No such channel"),
}


def refusal(reason, language):
    chinese, english = REFUSALS[reason]
    wanted = language.split(",")[0].strip().lower()
    if wanted.startswith("zh"):
        text = chinese
    elif wanted:
        text = english
    else:
        text = chinese + " / " + english.lower()
    return web.json_response({"status": "fail", "msg": text})


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


class SignIn:
    def __init__(self, service):
        self.service = service
        self.key, self.iv = read_cipher_key()
        self.chat_tokens = {}

    @property
    def channels(self):
        return self.service.fixtures.section("channels")

    @property
    def faults(self):
        return self.service.fixtures.section("faultChannels")

    def fault_channel(self, number):
        """A demo reply for a fault channel, made from the template channel."""
        channel = copy.deepcopy(self.channels[FAULT_TEMPLATE])
        channel["reply"].update({"account": number, "channelId": "c" + number,
                                 "stream": "s" + number, "currentStream": "s" + number})
        return channel

    def channel_by_id(self, channel_id):
        for number, channel in self.channels.items():
            if channel["reply"].get("channelId") == channel_id:
                return number, channel
        for number in self.faults:
            if "c" + number == channel_id:
                return number, self.fault_channel(number)
        return None, None

    def login_reply(self, number, hashed_password, language=""):
        fault = self.faults.get(number)
        if fault == "wrong-password":
            return refusal("wrong-password", language)
        if fault == "not-json":
            return web.Response(text="<html>service busy</html>", content_type="text/html")
        if fault:
            channel = self.fault_channel(number)
            identity = channel["passwords"]["top-t"]
        else:
            channel = self.channels.get(number)
            if channel is None:
                return refusal("no-channel", language)
            identity = next((who for password, who in channel["passwords"].items()
                             if md5(password) == hashed_password), None)
            if identity is None:
                return refusal("wrong-password", language)

        reply = dict(channel["reply"])
        host = self.service.host("api")
        reply.update({
            "status": "ok",
            "bakUrl": getattr(self.service, "rtmp_base", None) or reply.get("bakUrl", ""),
            "appSecret": self.service.fixtures.app_secret(reply["appId"]) or "",
            "chatDomain": reply.get("chatDomain", self.service.endpoints.get("Chat", host)),
            "chatApiDomain": reply.get("chatApiDomain", host),
            "InteractUid": identity["uid"],
            "role": identity["role"],
            "teacherNickname": identity["nickname"],
            "teacherActor": identity["role"],
        })
        share.fill_share_addresses(reply, "https://" + host)
        if fault == "update-required":
            reply["needUpdate"] = "Y"
        if fault == "bad-member-types":
            reply["InteractUid"] = int(identity["uid"])
        return web.json_response(reply)

    def credentials(self, vendor, channel_id, uid):
        if vendor == "brisk":
            return {"connect_appId": "agora-" + channel_id,
                    "connect_channel_key": "agora-key-%s-%s" % (channel_id, uid)}
        if vendor == "zephyr":
            return {"appId": "ucloud-" + channel_id, "appToken": "ucloud-app-token",
                    "token": "ucloud-token-%s-%s" % (channel_id, uid)}
        return {"sdkAppId": "1400188366", "userSign": "trtc-sign-%s-%s" % (channel_id, uid),
                "appId": "1256786210", "bizId": "30581"}

    def rtc_reply(self, vendor, channel_id, uid):
        number, channel = self.channel_by_id(channel_id)
        if channel is None:
            return web.json_response({"code": 404, "msg": "unknown channel"})
        if self.faults.get(number) == "bad-rtc-reply":
            return web.json_response({"code": 200, "data": "00ff" * 24})
        credentials = self.credentials(vendor, channel_id, uid)
        if self.faults.get(number) == "bad-rtc-members":
            credentials = list(credentials.values())
        text = json.dumps(credentials, separators=(",", ":"))
        return web.json_response({"code": 200, "data": seal(text, self.key, self.iv)})

    def chat_token(self, query):
        channel_id = query.get("channelId", "")
        number, channel = self.channel_by_id(channel_id)
        if channel is None:
            return web.json_response({"code": 404, "msg": "unknown channel"})
        token = secrets.token_hex(16)
        self.chat_tokens[token] = {"channelId": channel_id, "userId": query.get("userId", ""),
                                   "role": query.get("role", "")}
        return web.json_response({"code": 200, "data": {"token": token}})


def setup(service):
    signin = SignIn(service)
    service.signin = signin
    service.on_reset(signin.chat_tokens.clear)
    routes = web.RouteTableDef()

    @routes.get("/live/client/teacher_login.json")
    async def teacher_login(request):
        q = request.query
        return signin.login_reply(q.get("number", ""), q.get("passwd", ""),
                                  request.headers.get("Accept-Language", ""))

    @routes.get("/live/v2/channels/{channel}/mic-auth")
    async def mic_auth(request):
        return signin.rtc_reply("brisk", request.match_info["channel"],
                                request.query.get("uid", ""))

    @routes.get("/live/v3/trtc/auth")
    async def trtc_auth(request):
        q = request.query
        return signin.rtc_reply("quill", q.get("channelId", ""), q.get("uid", ""))

    @routes.get("/live/v3/ucloud/auth")
    async def ucloud_auth(request):
        q = request.query
        return signin.rtc_reply("zephyr", q.get("channelId", ""), q.get("uid", ""))

    @routes.get("/live/v3/channel/common/get-chat-token")
    async def chat_token(request):
        return signin.chat_token(request.query)

    service.api.add_routes(routes)

    admin = web.RouteTableDef()

    @admin.get("/admin/signin/channels")
    async def list_channels(request):
        """The demo channels with their passwords, and the fault channels."""
        demo = {number: {"liveScene": c["reply"].get("liveScene"),
                         "channelId": c["reply"].get("channelId"),
                         "passwords": {p: who["role"] for p, who in c["passwords"].items()}}
                for number, c in signin.channels.items()}
        return web.json_response({"channels": demo, "faultChannels": signin.faults})

    @admin.post("/admin/signin/live-scene")
    async def set_live_scene(request):
        """A demo channel signs in to another live scene until the next reset:
        {"number": "100003", "liveScene": "alone"}."""
        body = await request.json()
        channel = signin.channels.get(str(body.get("number", "")))
        if channel is None:
            raise web.HTTPNotFound(text="no such demo channel")
        channel["reply"]["liveScene"] = str(body.get("liveScene", ""))
        return web.json_response({"number": body["number"],
                                  "liveScene": channel["reply"]["liveScene"]})

    @admin.post("/admin/signin/channel")
    async def change_channel(request):
        """A demo channel answers otherwise until the next reset: "reply" members replace
        those of its sign-in reply, and each of "passwords" (new password -> an existing
        one) signs in as that password's user.
        {"number": "100004", "reply": {"rtcType": "agora2"}, "passwords": {"apdnb": "agora-t"}}"""
        try:
            body = await request.json()
        except ValueError:
            raise web.HTTPBadRequest(text="body is not JSON")
        channel = signin.channels.get(str(body.get("number", "")))
        if channel is None:
            raise web.HTTPNotFound(text="no such demo channel")
        reply = body.get("reply", {})
        passwords = body.get("passwords", {})
        if not isinstance(reply, dict) or not isinstance(passwords, dict):
            raise web.HTTPBadRequest(text="reply and passwords are objects")
        for password, existing in passwords.items():
            if existing not in channel["passwords"]:
                raise web.HTTPBadRequest(text="no password %s on this channel" % existing)
        channel["reply"].update(reply)
        for password, existing in passwords.items():
            channel["passwords"][password] = channel["passwords"][existing]
        return web.json_response({"number": body["number"], "reply": channel["reply"],
                                  "passwords": sorted(channel["passwords"])})

    @admin.get("/admin/signin/chat-tokens")
    async def list_tokens(request):
        return web.json_response(signin.chat_tokens)

    @admin.get("/admin/signin/credentials")
    async def show_credentials(request):
        """The plain credentials a vendor's reply carries for channelId and uid."""
        q = request.query
        return web.json_response(signin.credentials(q.get("vendor", "quill"),
                                                    q.get("channelId", ""), q.get("uid", "")))

    service.admin.add_routes(admin)
