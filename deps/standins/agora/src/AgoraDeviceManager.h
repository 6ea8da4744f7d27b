#pragma once

#include "IAgoraRtcEngine.h"

// The playback devices of the stand-in (its control's), volume in 0..255. Any thread.
class AgoraDeviceManager final : public agora::rtc::IAudioDeviceManager
{
public:
	agora::rtc::IAudioDeviceCollection *enumeratePlaybackDevices() override;
	int setPlaybackDevice(const char *deviceId) override;
	int getPlaybackDevice(char *deviceId) override;
	int setPlaybackDeviceVolume(int volume) override;
	int getPlaybackDeviceVolume(int *volume) override;
	int setPlaybackDeviceMute(bool mute) override;
	int getPlaybackDeviceMute(bool *mute) override;
	void release() override { delete this; }
};
