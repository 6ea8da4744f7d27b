"""Version 1 signatures of the object storage: checked on every storage request, from the
Authorization header ("OSS <id>:<signature>") or from a signed address (OSSAccessKeyId,
Expires, Signature in the query)."""

import base64
import email.utils
import hashlib
import hmac
import time
from urllib.parse import quote

SIGNED_SUBRESOURCES = {
    "acl", "append", "callback", "callback-var", "cors", "delete", "lifecycle", "location",
    "logging", "partNumber", "position", "referer", "uploadId", "uploads", "website",
    "x-oss-process", "symlink", "tagging"}
MAX_SKEW_SECONDS = 15 * 60


class AuthError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def canonical_resource(bucket, key, query):
    resource = "/%s/%s" % (bucket, key)
    names = sorted(name for name in query if name in SIGNED_SUBRESOURCES)
    parts = [name + ("=" + query[name] if query[name] else "") for name in names]
    return resource + ("?" + "&".join(parts) if parts else "")


def string_to_sign(method, headers, date, resource):
    oss_headers = sorted((name.lower(), value.strip()) for name, value in headers.items()
                         if name.lower().startswith("x-oss-"))
    return "\n".join([method, headers.get("Content-MD5", ""), headers.get("Content-Type", ""),
                      date, ""]) + "".join("%s:%s\n" % pair for pair in oss_headers) + resource


def signature(secret, text):
    digest = hmac.new(secret.encode("utf-8"), text.encode("utf-8"), hashlib.sha1).digest()
    return base64.b64encode(digest).decode("ascii")


def check(request, bucket, key, secret_of):
    """Raises AuthError unless the request is signed with a key the service issued."""
    query = request.query
    resource = canonical_resource(bucket, key, query)
    if "OSSAccessKeyId" in query:
        access_id, sent, date = query["OSSAccessKeyId"], query.get("Signature", ""), \
            query.get("Expires", "")
        if not date.isdigit() or int(date) < time.time():
            raise AuthError("AccessDenied", "the signed address has expired")
    else:
        authorization = request.headers.get("Authorization", "")
        if not authorization.startswith("OSS ") or ":" not in authorization:
            raise AuthError("AccessDenied", "the request is not signed")
        access_id, sent = authorization[4:].rsplit(":", 1)
        date = request.headers.get("Date", "")
        try:
            sent_at = email.utils.parsedate_to_datetime(date).timestamp()
        except (TypeError, ValueError):
            sent_at = None
        if sent_at is None or abs(sent_at - time.time()) > MAX_SKEW_SECONDS:
            raise AuthError("RequestTimeTooSkewed", "the request's date is too far off")
    secret = secret_of(access_id)
    if secret is None:
        raise AuthError("InvalidAccessKeyId", "the access key is unknown")
    expected = signature(secret, string_to_sign(request.method, request.headers, date, resource))
    if not hmac.compare_digest(expected, sent):
        raise AuthError("SignatureDoesNotMatch", "the signature does not match")


def signed_url(base, method, bucket, key, access_id, secret, lifetime=3600, path_key=None):
    """An address that lets a plain HTTP client (curl -T) make one request."""
    expires = str(int(time.time()) + lifetime)
    text = string_to_sign(method, {}, expires, canonical_resource(bucket, key, {}))
    return "%s/%s/%s?OSSAccessKeyId=%s&Expires=%s&Signature=%s" % (
        base, bucket, quote(path_key or key), quote(access_id, safe=""), expires,
        quote(signature(secret, text), safe=""))
