// The SDK's media device: the playback and recording device lists and the speaker volume
// of the process-wide stand-in state (tests set the lists through the probe).

#include "StandinState.h"
#include "UCloudRtcMediaDevice.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Callers hold Standin().mutex, because device refers into a shared list. snprintf cuts text that
// does not fit and still ends it with a null.
void Fill(UCloudRtcDeviceInfo *info, const UCloudRtcProbe::Device &device)
{
	// The SDK's fields are long enough for any device the system reports.
	snprintf(info->deviceName, sizeof(info->deviceName), "%s", device.name.c_str());
	snprintf(info->deviceId, sizeof(info->deviceId), "%s", device.id.c_str());
}

// Every SDK call here passes through Begin before it touches any state, so it is logged and can be
// made to fail. The lists, selections and volume live in Standin(); the object itself holds only
// the two ready flags.
class MediaDeviceImpl final : public UCloudRtcMediaDevice
{
public:
	~MediaDeviceImpl() override = default;

	int InitAudioMoudle() override { return Record("InitAudioMoudle", audioReady, true); }
	int InitVideoMoudle() override { return Record("InitVideoMoudle", videoReady, true); }
	int UnInitAudioMoudle() override { return Record("UnInitAudioMoudle", audioReady, false); }
	int UnInitVideoMoudle() override { return Record("UnInitVideoMoudle", videoReady, false); }

	int getDefaultRecordDevice(UCloudRtcDeviceInfo *info) override
	{
		return DefaultOf("getDefaultRecordDevice", Standin().recordDevices, info);
	}
	int setRecordDevice(const UCloudRtcDeviceInfo *info) override
	{
		// Only references are passed here; Select reads the list and writes the current id under
		// the lock.
		return Select("setRecordDevice", Standin().recordDevices, Standin().currentRecord,
			      info);
	}
	int getDefaultPlayoutDevice(UCloudRtcDeviceInfo *info) override
	{
		return DefaultOf("getDefaultPlayoutDevice", Standin().playbackDevices, info);
	}
	int setPlayoutDevice(const UCloudRtcDeviceInfo *info) override
	{
		return Select("setPlayoutDevice", Standin().playbackDevices,
			      Standin().currentPlayback, info);
	}
	int getPlayoutDevices() override
	{
		// The result is a count, so an injected failure shows as 0 devices and its code is not
		// returned.
		if (Begin("getPlayoutDevices", {}))
			return 0;
		std::lock_guard<std::mutex> lock(Standin().mutex);
		return audioReady ? int(Standin().playbackDevices.size()) : 0;
	}
	int getPlayoutDeviceInfo(int index, UCloudRtcDeviceInfo *info) override
	{
		if (int failure = Begin("getPlayoutDeviceInfo", {std::to_string(index)}))
			return failure;
		std::lock_guard<std::mutex> lock(Standin().mutex);
		auto &devices = Standin().playbackDevices;
		// With two devices, indexes 0 and 1 pass and 2 is refused.
		if (!info || !audioReady || index < 0 || index >= int(devices.size()))
			return UCLOUD_RTC_RET_INVALID_ARGUMENT;
		Fill(info, devices[size_t(index)]);
		return 0;
	}
	int getSpeakerVolume(int *volume) override
	{
		if (int failure = Begin("getSpeakerVolume", {}))
			return failure;
		if (!volume)
			return UCLOUD_RTC_RET_INVALID_ARGUMENT;
		std::lock_guard<std::mutex> lock(Standin().mutex);
		*volume = Standin().speakerVolume;
		return 0;
	}
	int setSpeakerVolume(int volume) override
	{
		if (int failure = Begin("setSpeakerVolume", {std::to_string(volume)}))
			return failure;
		std::lock_guard<std::mutex> lock(Standin().mutex);
		// 130 is stored as 100 and -5 as 0, while the call log keeps the number as passed.
		Standin().speakerVolume = std::clamp(volume, 0, 100);
		return 0;
	}

private:
	// Logs before asking for a failure, so calls that are made to fail still appear in the log.
	// Nonzero means the caller must return that code at once.
	int Begin(const char *name, std::vector<std::string> args)
	{
		Standin().calls.Add(name, std::move(args));
		return Standin().InjectedFailure(name);
	}
	// An injected failure leaves the flag as it was, so a failed InitAudioMoudle keeps audioReady
	// false.
	int Record(const char *name, bool &flag, bool value)
	{
		if (int failure = Begin(name, {}))
			return failure;
		flag = value;
		return 0;
	}
	// The first entry is the default. Needs InitAudioMoudle first, for recording devices too.
	int DefaultOf(const char *name, const std::vector<UCloudRtcProbe::Device> &devices,
		      UCloudRtcDeviceInfo *info)
	{
		if (int failure = Begin(name, {}))
			return failure;
		std::lock_guard<std::mutex> lock(Standin().mutex);
		if (!info || !audioReady || devices.empty())
			return UCLOUD_RTC_RET_DEVICE;
		Fill(info, devices.front());
		return 0;
	}
	// Matches by id alone and ignores the name; an unknown id leaves the current selection in
	// place. Unlike DefaultOf, it does not ask for audioReady.
	int Select(const char *name, const std::vector<UCloudRtcProbe::Device> &devices,
		   std::string &current, const UCloudRtcDeviceInfo *info)
	{
		if (int failure = Begin(name, {Field("deviceId", info ? info->deviceId : nullptr)}))
			return failure;
		if (!info)
			return UCLOUD_RTC_RET_INVALID_ARGUMENT;
		std::lock_guard<std::mutex> lock(Standin().mutex);
		for (const auto &device : devices)
			if (device.id == info->deviceId) {
				current = device.id;
				return 0;
			}
		return UCLOUD_RTC_RET_DEVICE;
	}

	bool audioReady = false;
	bool videoReady = false;
};

std::mutex deviceMutex;
MediaDeviceImpl *device = nullptr;

} // namespace

UCloudRtcMediaDevice *UCloudRtcMediaDevice::sharedInstance()
{
	std::lock_guard<std::mutex> lock(deviceMutex);
	if (!device)
		device = new MediaDeviceImpl;
	return device;
}

// Logged even when no device exists. Pointers from sharedInstance are dead afterwards; the next
// call there makes a device with both flags false, while selections and volume stay in Standin().
void UCloudRtcMediaDevice::destory()
{
	std::lock_guard<std::mutex> lock(deviceMutex);
	Standin().calls.Add("UCloudRtcMediaDevice::destory");
	delete device;
	device = nullptr;
}
