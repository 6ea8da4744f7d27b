#pragma once

#include <cstdint>
#include <string>

struct json_t;

// The document messages the presenter's client sends to the room as socket.io "message"
// events, so that the viewers' players follow.

// Milliseconds of the live: (the media core's video frame time - the live's start time),
// both in nanoseconds; 0 before the start.
uint64_t SliceTimeStamp(uint64_t frameTimeNs, uint64_t liveStartNs);

// {"EVENT":"onSliceOpen","docType":1,"roomId","sessionId","userId","emitMode":1,
//  "data":{"autoId","pageId","step","timeStamp"}}
std::string MakeSliceOpenMessage(const std::string &roomId, const std::string &sessionId,
				 const std::string &userId, int autoId, int pageId, int step,
				 uint64_t timeStamp);

// {"EVENT":"onSliceStart","docType":1,"roomId","sessionId","streamName","userId",
//  "timeStamp":0,"version":"2.0","data":{"autoId","pageId","step","isCamClosed":0}}, a new
// reference; the player page gets the same object with its "sliceStart".
json_t *MakeSliceStartObject(const std::string &roomId, const std::string &sessionId,
			     const std::string &streamName, const std::string &userId, int autoId,
			     int pageId, int step);
// The same object's text.
std::string MakeSliceStartMessage(const std::string &roomId, const std::string &sessionId,
				  const std::string &streamName, const std::string &userId,
				  int autoId, int pageId, int step);

// The player page's message with "data"."timeStamp" set and, for an "onSliceControl",
// "emitMode" 1 at the top; isControl tells which. Empty when the text is no JSON object
// or has no "data" object: such a message is not sent.
std::string StampSliceControlMessage(const std::string &pageMessage, uint64_t timeStamp,
				     bool &isControl);
