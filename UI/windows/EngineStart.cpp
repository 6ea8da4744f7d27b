/*
 * Builds the engine's start strings from the live scene and the login: profile file, scene and
 * device names, room collection, video folder and orientation.
 */
#include "EngineStart.h"
#include "DataFiles.h"
#include "LoginData.h"
#include "OBSApp.h"

std::string GetRoomConfigName(int liveScene, const std::string &account)
{
	if (liveScene == LiveScenePpt)
		return "rudoreruza-" + account;
	if (liveScene == LiveSceneAlone)
		return "revaveruvoviz-" + account;
	return std::string();
}

EngineInitParams MakeEngineInitParams(int liveScene, const LoginData &login)
{
	EngineInitParams params;
	if (liveScene == LiveSceneTopClass)
		params.profileName = "ZovodaRidud.ini";
	else if (liveScene == LiveScenePpt)
		params.profileName = "RudorEruza.ini";
	else
		params.profileName = "RevaVeruvoviz.ini";
	// The first scene gets number 1: a text such as "Scene %1" becomes "Scene 1". Without a %1 the
	// text is used unchanged.
	params.sceneName = QTStr("SceneName").replace("%1", "1").toStdString();
	params.microphoneName = Str("AuxAudioDevice1");
	params.desktopAudioName = Str("DesktopAudioDevice1");
	params.roomName = GetRoomConfigName(liveScene, login.account);
	params.videoPath = GetDefaultVideoSavePath();
	params.orientation = login.portraitEnabled ? "Portrait" : "Landscape";
	return params;
}
