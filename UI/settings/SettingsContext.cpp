/*
 * Gathers the state of the engine, libobs, the platform and the room into one plain value, so that
 * the settings pages all decide from the same snapshot.
 */
#include "SettingsContext.h"
#include "OBSApp.h"
#include "PlatformCalls.h"
#include "ProfileServices.h"
#include "RoomClient.h"

#include <enginekit/LiveCoreEngine.h>

#include <media-io/video-io.h>
#include <obs.h>

SettingsContext SettingsContext::Current()
{
	SettingsContext context;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	context.outputMode = engine->GetOutputMode();
	context.streamingActive = engine->StreamingActive();
	// Null until libobs has its video set up, which then counts as not active.
	video_t *video = obs_get_video();
	context.videoActive = video && video_output_active(video);
	context.portrait = IsPortraitOrientation();
	context.windowsVersion = GetWindowsVersion();
	context.locale = App()->GetLocale();

	// Without a room client the struct's defaults stand: flags off, role 0, rate 1000 and
	// resolution 360.
	if (RoomClient *room = RoomClient::Instance()) {
		context.liveScene = room->GetLiveScene();
		const LoginData &login = room->GetLoginData();
		context.multiplexing = login.multiplexingEnabled;
		context.speechFilter = login.raceAnswerEnabled;
		context.fixedQuality = login.clientUseFixImageQualityEnabled;
		// The sign-in gives 1000 and 360 for a room that names none; so does a room
		// client that has not signed in.
		if (login.maxRate != 0)
			context.maxRate = login.maxRate;
		if (login.rtcMaxResolution != 0)
			context.rtcMaxResolution = login.rtcMaxResolution;
		if (SharedUserPtr local = room->GetLocalUser())
			context.localRole = local->GetUserRole();
	}
	return context;
}
