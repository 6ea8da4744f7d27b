#pragma once

#include <string>

struct json_t;

// The messages of the document player page: JSON objects whose first member is
// "slideEvent", serialised with their members in order. The room client fills in what it
// knows of the local user and the room (RoomManager::Make...Message); these build the texts.

// The player page's address: https://<host>/resp/ppt-h5/latest/page/pptForClient.html with
// canEditPaint 1 for the room's master (role 1) and 2 for everyone else, the client
// version and the time in milliseconds.
std::string MakePlayerPageUrl(const std::string &host, int role, const std::string &version,
			      long long timeStampMs);

// {"slideEvent": "changeUserMsg", "type", "actor", "user": {"nick", "userId"}}
std::string MakeChangeUserText(const std::string &type, const std::string &actor,
			       const std::string &nick, const std::string &userId);
// {"slideEvent": "allowToControlPPTOrPaint", "canEditPaint": allowed}
std::string MakeAllowPaintText(bool allowed);
// {"slideEvent": "allowToControlPPTOrPaint", "speaker": allowed}
std::string MakeAllowSpeakerText(bool allowed);
// {"slideEvent": "changePPT", "autoId", "index", "step", "docType": 1, "toSend": false}
std::string MakeChangePPTText(int autoId, int index, int step);
// {"slideEvent": "changeSlide", "index", "toSend": true}
std::string MakeChangeSlideText(int index);
// {"slideEvent": "sliceStart", "data": sliceStart}; the object is borrowed.
std::string MakeSliceStartText(json_t *sliceStart);
// {"slideEvent": "setSessionId", "data": sessionId}
std::string MakeSetSessionIdText(const std::string &sessionId);
// {"slideEvent": "zoomPPT", "type": "small" | "large" | "back-size"}
std::string MakeZoomPPTText(const std::string &type);
// {"slideEvent": "socketEvent", "data": <the room message>}; empty when the room's text is
// not JSON.
std::string MakeSocketEventText(const std::string &roomMessage);
// {"slideEvent": "openPop", "id", "result": 0 confirmed, 1 not}
std::string MakeOpenPopAnswerText(const std::string &id, bool confirmed);
