#pragma once

#include <QString>

#include <cstdint>

class RoomManager;
class RoomParticipants;
struct RoomShared;

// Going live and ending it: the role and output-mode rules of the start and stop, the
// stream notification that comes before a CDN or RTC start, the live-status end after a
// teacher's stop, the stage state set up and torn down when the engine reports the stream's
// start and stop, the guest following the teacher's live status, and the live clock.
// GUI thread; HTTP completions reach the slots as queued calls.
class RoomLive
{
public:
	RoomLive(RoomManager &room, RoomShared &shared, RoomParticipants &participants);

	void StartLive();
	void StopLive();
	void NotifyStreamStart();
	void OnNotifyStreamComplete(bool success, const QString &result);
	void OnStreamingStart();
	void OnStreamingStop(int code);
	void OnQueryStreamComplete(bool success, const QString &result);

	// Milliseconds of the media core's video clock since the stream started.
	uint64_t GetVideoFrameTimeMs() const;
	// The same plus the time the live had run before this client joined.
	uint64_t GetElapsedTimeMs() const;

	uint32_t &NotifyStartTask() { return notifyStartTask; }
	uint32_t &DocStatusTask() { return docStatusTask; }

private:
	// Whether the role may start (and stop) the output of the mode.
	bool MayStart(int role, int mode) const;
	int LocalRole() const;
	void StartRtcStage(int role);
	void StopRtcStage(int role);
	void RequestDocStatus();
	void StartOutput();

	RoomManager &room;
	RoomShared &s;
	RoomParticipants &participants;
	// Between the engine's report of the stream's start and of its stop.
	bool streamStarted = false;
	// The service's answer to the stream notification is awaited, and whether the host
	// called the start off meanwhile (the answer then starts nothing).
	bool awaitingNotify = false;
	bool startCalledOff = false;
	// The service took the stream notification and has not heard of the stream's end yet:
	// it shows the stream live, whether or not the output ever started.
	bool serviceHeardStart = false;
	uint32_t notifyStartTask = 0;
	uint32_t docStatusTask = 0;
};
