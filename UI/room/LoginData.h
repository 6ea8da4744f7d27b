#pragma once

#include <cstdint>
#include <string>

// The room's mode, from the sign-in reply's "liveScene" text; each has its own main window.
enum LiveScene : int32_t {
	LiveSceneAlone = 0,    // "alone": the broadcasting helper
	LiveSceneTopClass = 1, // "topclass": the class with the teacher's picture
	LiveScenePpt = 2,      // "ppt": the cloud class
};

// What the room client keeps of the service's sign-in reply, and the RTC credentials
// fetched after it. Texts are UTF-8 as received. Written only by the sign-in parse and the
// credential parse, on the GUI thread.
struct LoginData {
	int32_t liveSceneKind = LiveSceneAlone;
	std::string appId;
	std::string appSecret;
	std::string liveScene;
	std::string account;
	std::string channelId;
	std::string nickname;
	std::string streamPath;
	std::string rtcStreamPath;
	std::string stream;
	std::string currentStream;
	std::string chatDomain;
	std::string chatApiDomain;
	std::string rtcOutputId;

	// RTC credentials of the current output id.
	std::string connectAppId;
	std::string connectChannelKey;
	std::string rtcAppId;
	std::string rtcAppToken;
	std::string rtcToken;
	std::string sdkAppId;
	std::string userSign;
	std::string cdnAppId;
	std::string bizId;

	bool rtsEnabled = false;
	bool multiplexingEnabled = false;
	int32_t InteractNumLimit = 0;
	bool rtcRecordFileEnabled = false;
	bool rtcRecordNotifyEnabled = false;
	std::string rtcRecordType;
	std::string rtcRecordNotifyImg;
	std::string rtcRecordNotifyTip;
	// Credentials of the speech-recognition filter.
	std::string appKey;
	std::string accessKeyId;
	std::string accesskeySecret;
	bool raceAnswerEnabled = false;
	bool isSubChannel = false;
	bool isNgbEnabled = false;
	uint32_t maxRate = 0;
	int32_t rtcMaxResolution = 0;
	bool isTransmitChannel = false;
	bool pptAnimationEnabled = false;
	bool qaMenuEnabled = false;
	bool consultingMenuEnabled = false;
	bool clientUseFixImageQualityEnabled = false;
	bool beautyEnabled = false;
	bool pureRtcEnabled = false;
	bool colinMicAuto = true;
	bool portraitEnabled = false;
	bool pushSharingEnabled = false;
	std::string preview;
	std::string qrCode;
};
