#pragma once

#include "ITRTCCloud.h"

// The speakers of the stand-in (its control's playback devices); other device types have
// none. Any thread.
class TrtcDeviceManager final : public trtc::ITXDeviceManager
{
public:
	trtc::ITXDeviceCollection *getDevicesList(trtc::TXMediaDeviceType type) override;
	int setCurrentDevice(trtc::TXMediaDeviceType type, const char *deviceId) override;
	uint32_t getCurrentDeviceVolume(trtc::TXMediaDeviceType type) override;
	int setCurrentDeviceVolume(trtc::TXMediaDeviceType type, uint32_t volume) override;
	bool getCurrentDeviceMute(trtc::TXMediaDeviceType type) override;
	int setCurrentDeviceMute(trtc::TXMediaDeviceType type, bool mute) override;
};
