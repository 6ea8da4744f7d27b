/*
 * Answers the host's playback device calls from the shared control object instead of real
 * hardware, so the device list, chosen device, volume and mute live in AgoraControl() and outlast
 * this manager. Enumerating and the setters add to the call log before checking arguments; the
 * getters are not logged. State is read and written under the control's mutex.
 */
#include "AgoraDeviceManager.h"

#include "AgoraEngineImpl.h"

#include <cstring>

using namespace agora::rtc;

namespace
{

// The buffer must hold 512 bytes: a 600-byte text is cut to 511 bytes plus the terminator.
void CopyText(char *buffer, const std::string &text)
{
	size_t length = std::min<size_t>(text.size(), 511);
	memcpy(buffer, text.data(), length);
	buffer[length] = '\0';
}

// A snapshot of the list, so later changes to the control's devices do not shift indexes here. The
// caller owns it and frees it with release().
class DeviceCollection final : public IAudioDeviceCollection
{
public:
	explicit DeviceCollection(std::vector<RtcStandin::Device> devices) : devices(std::move(devices)) {}
	int getCount() override { return int(devices.size()); }
	int getDevice(int index, char *name, char *id) override
	{
		// With two devices, indexes 0 and 1 pass while -1 and 2 are refused, leaving both buffers
		// untouched.
		if (index < 0 || size_t(index) >= devices.size() || !name || !id)
			return -ERR_INVALID_ARGUMENT;
		CopyText(name, devices[index].name);
		CopyText(id, devices[index].id);
		return 0;
	}
	void release() override { delete this; }

private:
	std::vector<RtcStandin::Device> devices;
};

} // namespace

IAudioDeviceCollection *AgoraDeviceManager::enumeratePlaybackDevices()
{
	AgoraControl().calls.Add("enumeratePlaybackDevices");
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	return new DeviceCollection(AgoraControl().playbackDevices);
}

int AgoraDeviceManager::setPlaybackDevice(const char *deviceId)
{
	AgoraControl().calls.Add("setPlaybackDevice", {deviceId ? deviceId : "(null)"});
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	// An unknown or null id matches nothing, so the loop ends in the error and the current device
	// stays.
	for (const RtcStandin::Device &device : AgoraControl().playbackDevices)
		if (deviceId && device.id == deviceId) {
			AgoraControl().currentPlayback = device.id;
			return 0;
		}
	return -ERR_INVALID_ARGUMENT;
}

int AgoraDeviceManager::getPlaybackDevice(char *deviceId)
{
	if (!deviceId)
		return -ERR_INVALID_ARGUMENT;
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	CopyText(deviceId, AgoraControl().currentPlayback);
	return 0;
}

int AgoraDeviceManager::setPlaybackDeviceVolume(int volume)
{
	AgoraControl().calls.Add("setPlaybackDeviceVolume", {std::to_string(volume)});
	// An injected failure wins over the range check and leaves the volume unchanged.
	if (int failure = AgoraControl().InjectedFailure("setPlaybackDeviceVolume"))
		return -failure;
	if (volume < 0 || volume > 255)
		return -ERR_INVALID_ARGUMENT;
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	AgoraControl().playbackVolume = volume;
	return 0;
}

int AgoraDeviceManager::getPlaybackDeviceVolume(int *volume)
{
	if (!volume)
		return -ERR_INVALID_ARGUMENT;
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	*volume = AgoraControl().playbackVolume;
	return 0;
}

int AgoraDeviceManager::setPlaybackDeviceMute(bool mute)
{
	AgoraControl().calls.Add("setPlaybackDeviceMute", {std::to_string(mute)});
	if (int failure = AgoraControl().InjectedFailure("setPlaybackDeviceMute"))
		return -failure;
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	AgoraControl().playbackMuted = mute;
	return 0;
}

int AgoraDeviceManager::getPlaybackDeviceMute(bool *mute)
{
	if (!mute)
		return -ERR_INVALID_ARGUMENT;
	std::lock_guard<std::mutex> lock(AgoraControl().mutex);
	*mute = AgoraControl().playbackMuted;
	return 0;
}
