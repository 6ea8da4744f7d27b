#pragma once

// Devices of our UCloud RTC SDK stand-in. The playback devices, their volume and the
// recording devices are the SDK's own lists (tests set them through UCloudRtcProbe.h).

#include "UCloudRtcComDefine.h"

class UCLOUD_RTC_API UcloudRtcDeviceChanged
{
public:
	virtual ~UcloudRtcDeviceChanged() = default;
	virtual void onAudioDeviceChanged(const char *deviceId, int state) {}
	virtual void onVideoDeviceChanged(const char *deviceId, int state) {}
};

class UCLOUD_RTC_API UCloudRtcMediaDevice
{
public:
	static UCloudRtcMediaDevice *sharedInstance();
	static void destory();

	virtual int InitAudioMoudle() = 0;
	virtual int InitVideoMoudle() = 0;
	virtual int UnInitAudioMoudle() = 0;
	virtual int UnInitVideoMoudle() = 0;

	virtual int getDefaultRecordDevice(UCloudRtcDeviceInfo *info) = 0;
	virtual int setRecordDevice(const UCloudRtcDeviceInfo *info) = 0;
	virtual int getDefaultPlayoutDevice(UCloudRtcDeviceInfo *info) = 0;
	virtual int setPlayoutDevice(const UCloudRtcDeviceInfo *info) = 0;
	virtual int getPlayoutDevices() = 0; // the number of playback devices
	virtual int getPlayoutDeviceInfo(int index, UCloudRtcDeviceInfo *info) = 0;

	// 0..100
	virtual int getSpeakerVolume(int *volume) = 0;
	virtual int setSpeakerVolume(int volume) = 0;

protected:
	virtual ~UCloudRtcMediaDevice() = default;
};
