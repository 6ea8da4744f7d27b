#include "UCloudRtcProbe.h"

#include "RtcEngineImpl.h"
#include "StandinState.h"

#include <functional>

namespace UCloudRtcProbe
{

namespace
{

// Holds the registry lock while use runs, not just for the lookup. That lock is a plain
// std::mutex, so use must not call another function built on WithEngine, which would lock it twice
// on one thread. Callers name Result themselves, as it cannot be deduced from a lambda.
template<typename Result, typename Fallback>
Result WithEngine(std::function<Result(RtcEngineImpl &)> use, Fallback fallback)
{
	std::lock_guard<std::mutex> lock(RtcEngineImpl::RegistryMutex());
	RtcEngineImpl *engine = RtcEngineImpl::Current();
	return engine ? use(*engine) : Result(fallback);
}

bool Post(std::function<void(UCloudRtcEventListener *)> call)
{
	// Capturing call by reference works because the outer lambda runs before Post returns.
	return WithEngine<bool>([&](RtcEngineImpl &e) { return e.Emit(std::move(call)); }, false);
}

// The Emit closures pass their own copy of uid, which outlives the listener call, so the text
// behind userId stays valid for that long. Both media flags are set whatever the mediaType.
UCloudRtcStreamInfo Stream(const std::string &uid, int mediaType)
{
	UCloudRtcStreamInfo info;
	info.userId = uid.c_str();
	info.mediaType = mediaType;
	info.hasVideo = info.hasAudio = true;
	return info;
}

} // namespace

bool EngineExists()
{
	return WithEngine<bool>([](RtcEngineImpl &) { return true; }, false);
}

bool CallbackThreadRunning()
{
	return WithEngine<bool>([](RtcEngineImpl &e) { return e.CallbackRunning(); }, false);
}

bool Joined()
{
	return WithEngine<bool>([](RtcEngineImpl &e) { return e.Joined(); }, false);
}

bool RoomConnected()
{
	return WithEngine<bool>([](RtcEngineImpl &e) { return e.RoomConnected(); }, false);
}

std::vector<Call> Calls()
{
	return Standin().calls.All();
}

std::vector<Call> Calls(const std::string &name)
{
	std::vector<Call> matching;
	// All returns a copy, so moving entries out of it leaves the log whole.
	for (Call &call : Standin().calls.All())
		if (call.name == name)
			matching.push_back(std::move(call));
	return matching;
}

void ClearCalls()
{
	Standin().calls.Clear();
}

VideoLog Video()
{
	return Standin().media.Video();
}

AudioLog Audio()
{
	return Standin().media.Audio();
}

std::vector<uint8_t> LastVideoFrame(int *width, int *height)
{
	return Standin().media.LastVideoFrame(width, height);
}

void ClearMedia()
{
	Standin().media.Clear();
}

void SetAuto(bool on)
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	Standin().autoMode = on;
}

bool Auto()
{
	return Standin().AutoMode();
}

void SetRoomAddress(const std::string &hostAndPort)
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	// The flag marks the override, not the text: an empty address with the flag set still counts
	// as one.
	Standin().roomOverridden = true;
	Standin().roomAddress = hostAndPort;
}

void UseDefaultRoomAddress()
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	Standin().roomOverridden = false;
	Standin().roomAddress.clear();
}

std::string RoomAddress()
{
	return Standin().RoomAddress();
}

void FailCall(const std::string &name, int code)
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	// 0 is removed, not stored, since callers of InjectedFailure read 0 as no failure.
	if (code)
		Standin().failCalls[name] = code;
	else
		Standin().failCalls.erase(name);
}

bool WaitIdle(int timeoutMs)
{
	// Without an engine nothing can be queued, so the fallback is true, where Joined and
	// EngineExists give false.
	return WithEngine<bool>([&](RtcEngineImpl &e) { return e.WaitIdle(timeoutMs); }, true);
}

std::vector<RemoteView> RemoteViews()
{
	return WithEngine<std::vector<RemoteView>>([](RtcEngineImpl &e) { return e.Views(); },
						   std::vector<RemoteView>());
}

void SetPlaybackDevices(const std::vector<Device> &devices)
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	// Replaces the list only; currentPlayback keeps its id even if the new list lacks it.
	Standin().playbackDevices = devices;
}

void SetRecordDevices(const std::vector<Device> &devices)
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	Standin().recordDevices = devices;
}

std::string CurrentPlaybackDevice()
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	return Standin().currentPlayback;
}

std::string CurrentRecordDevice()
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	return Standin().currentRecord;
}

int SpeakerVolume()
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	return Standin().speakerVolume;
}

void SetSpeakerVolume(int volume)
{
	std::lock_guard<std::mutex> lock(Standin().mutex);
	Standin().speakerVolume = volume;
}

std::string LogFilePath()
{
	return WithEngine<std::string>([](RtcEngineImpl &e) { return e.LogPath(); },
				       std::string());
}

bool EmitServerDisconnect()
{
	// The closure only tells the listener; it does not itself close the room connection or change
	// what Joined reports. The same goes for EmitLeaveRoom and EmitKickoff.
	return Post([](UCloudRtcEventListener *l) { l->onServerDisconnect(); });
}

bool EmitJoinRoom(int code, const std::string &msg, const std::string &uid,
		  const std::string &roomId)
{
	// [=] copies the strings behind the reference parameters into the closure, so the c_str
	// pointers are valid on the callback thread even after the caller's strings are gone.
	return Post([=](UCloudRtcEventListener *l) {
		l->onJoinRoom(code, msg.c_str(), uid.c_str(), roomId.c_str());
	});
}

bool EmitLeaveRoom(int code, const std::string &msg, const std::string &uid,
		   const std::string &roomId)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onLeaveRoom(code, msg.c_str(), uid.c_str(), roomId.c_str());
	});
}

bool EmitRejoining(const std::string &uid, const std::string &roomId)
{
	return Post([=](UCloudRtcEventListener *l) { l->onRejoining(uid.c_str(), roomId.c_str()); });
}

bool EmitReJoinRoomResult(const std::string &uid, const std::string &roomId)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onReJoinRoomResult(uid.c_str(), roomId.c_str());
	});
}

bool EmitLocalPublish(int code, const std::string &msg, const std::string &uid, int mediaType)
{
	return Post([=](UCloudRtcEventListener *l) {
		// Stream runs when the closure does, and its temporary lives until the listener returns.
		l->onLocalPublish(code, msg.c_str(), Stream(uid, mediaType));
	});
}

bool EmitLocalUnPublish(int code, const std::string &msg, const std::string &uid, int mediaType)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onLocalUnPublish(code, msg.c_str(), Stream(uid, mediaType));
	});
}

bool EmitRemoteUserJoin(const std::string &uid)
{
	return Post([=](UCloudRtcEventListener *l) { l->onRemoteUserJoin(uid.c_str()); });
}

bool EmitRemoteUserLeave(const std::string &uid, int reason)
{
	return Post([=](UCloudRtcEventListener *l) { l->onRemoteUserLeave(uid.c_str(), reason); });
}

bool EmitRemotePublish(const std::string &uid, int mediaType)
{
	// Nothing here checks that uid has joined or published before, so a test can script events in
	// any order.
	return Post([=](UCloudRtcEventListener *l) { l->onRemotePublish(Stream(uid, mediaType)); });
}

bool EmitRemoteUnPublish(const std::string &uid, int mediaType)
{
	return Post(
	    [=](UCloudRtcEventListener *l) { l->onRemoteUnPublish(Stream(uid, mediaType)); });
}

bool EmitSubscribeResult(int code, const std::string &msg, const std::string &uid, int mediaType)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onSubscribeResult(code, msg.c_str(), Stream(uid, mediaType));
	});
}

bool EmitUnSubscribeResult(int code, const std::string &msg, const std::string &uid,
			   int mediaType)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onUnSubscribeResult(code, msg.c_str(), Stream(uid, mediaType));
	});
}

bool EmitLocalStreamMuteRsp(int code, const std::string &msg, int trackType, bool mute)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onLocalStreamMuteRsp(code, msg.c_str(), trackType, mute);
	});
}

bool EmitRemoteStreamMuteRsp(int code, const std::string &msg, const std::string &uid,
			     int trackType, bool mute)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onRemoteStreamMuteRsp(code, msg.c_str(), uid.c_str(), trackType, mute);
	});
}

bool EmitRemoteTrackNotify(const std::string &uid, int mediaType, int trackType, bool mute)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onRemoteTrackNotify(uid.c_str(), mediaType, trackType, mute);
	});
}

bool EmitRemoteAudioLevel(const std::string &uid, int volume)
{
	return Post([=](UCloudRtcEventListener *l) { l->onRemoteAudioLevel(uid.c_str(), volume); });
}

bool EmitNetworkQuality(const std::string &uid, int kind, int quality)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onNetworkQuality(uid.c_str(), kind, quality);
	});
}

bool EmitRtmpStreamingStateChanged(int state, const std::string &url, int code)
{
	// The url is passed on as given and not looked up, so it need not have been added with
	// addPublishStreamUrl.
	return Post([=](UCloudRtcEventListener *l) {
		l->onRtmpStreamingStateChanged(state, url.c_str(), code);
	});
}

bool EmitRtmpUpdateMixStreamRes(int cmd, int code, const std::string &msg)
{
	return Post([=](UCloudRtcEventListener *l) {
		l->onRtmpUpdateMixStreamRes(cmd, code, msg.c_str());
	});
}

bool EmitLocalAudioLevel(int volume)
{
	// From here on the closures capture only an int and have no text to keep alive.
	return Post([=](UCloudRtcEventListener *l) { l->onLocalAudioLevel(volume); });
}

bool EmitKickoff(int code)
{
	return Post([=](UCloudRtcEventListener *l) { l->onKickoff(code); });
}

bool EmitWarning(int code)
{
	return Post([=](UCloudRtcEventListener *l) { l->onWarning(code); });
}

bool EmitError(int code)
{
	return Post([=](UCloudRtcEventListener *l) { l->onError(code); });
}

} // namespace UCloudRtcProbe
