/*
 * Applies a local mute to the engine, to the local user's record if there is one, and then reports
 * it through eventHandler. Without eventHandler the three mute methods return before changing
 * anything. The output mode decides which engine calls are made.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"

#include <obs.h>

void RoomManager::MuteUserAudio(bool mute)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "MuteUserAudio", "eventHandler");
		return;
	}
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->MuteInputAudioSource(mute);
	// The input source is muted in every mode; the outgoing stream is muted as well only in RTC
	// mode.
	if (engine->GetOutputMode() == OutputModeRTC)
		engine->MuteLocalAudioStream(mute);
	if (localUser)
		localUser->SetAudioMute(mute);
	eventHandler->PostLocalMuteAudio(mute);
}

void RoomManager::MuteLocalPlayback(bool mute)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "MuteLocalPlayback", "eventHandler");
		return;
	}
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// Just one of the two is switched: the playback device in RTC mode, the output source
	// otherwise.
	if (engine->GetOutputMode() == OutputModeRTC)
		engine->MutePlaybackDevice(mute);
	else
		engine->MuteOutputAudioSource(mute);
	if (localUser)
		localUser->SetPlaybackMute(mute);
	eventHandler->PostPlaybackMuted(mute);
}

void RoomManager::MuteLocalVideo(bool mute)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "MuteLocalVideo", "eventHandler");
		return;
	}
	if (localUser)
		localUser->SetVideoMute(mute);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (engine->GetOutputMode() == OutputModeRTC)
		engine->MuteLocalVideoStream(mute);
	eventHandler->PostLocalMuteVideo(mute);
}

void RoomManager::ResetLocalMutes()
{
	MuteUserAudio(false);
	MuteLocalPlayback(false);
	MuteLocalVideo(false);
	// MuteLocalVideo leaves the source alone, so it is unmuted separately, under an empty name
	// when there is no local user.
	LiveCoreEngine::GetEngine()->MuteLocalVideoSource(
	    localUser ? localUser->UserNickName() : std::string(), false);
}
