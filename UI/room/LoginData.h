#pragma once

#include <cstdint>
#include <string>

// What the room client keeps of the service's sign-in reply, and the RTC credentials
// fetched after it. Texts are UTF-8 as received. Written only by the sign-in parse and the
// credential parse, on the GUI thread.
struct LoginData {
	int32_t liveSceneKind = 0; // 0 "alone", 1 "topclass", 2 "ppt"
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
