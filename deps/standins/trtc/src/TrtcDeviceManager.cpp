/*
 * Answers the SDK's device calls from the playback state held in TrtcControl(), so a value one
 * call sets is what a later call reads. The state is read and changed under the control's mutex.
 * Only the speaker type has devices: for other types the setters return -1 and the getters return
 * null, 0 or false.
 */
#include "TrtcDeviceManager.h"

#include "TrtcCloudImpl.h"

#include <string>
#include <vector>

namespace
{

class DeviceCollection final : public trtc::ITXDeviceCollection
{
public:
	// Takes its own copy of the list, so later changes to the control's devices do not reach a
	// collection already handed out.
	explicit DeviceCollection(std::vector<RtcStandin::Device> devices) : devices(std::move(devices)) {}
	uint32_t getCount() override { return uint32_t(devices.size()); }
	const char *getDeviceName(uint32_t i) override
	{
		// The text belongs to the collection and dies with release(). An index past the end gives
		// an empty string, not null.
		return i < devices.size() ? devices[i].name.c_str() : "";
	}
	const char *getDevicePID(uint32_t i) override
	{
		return i < devices.size() ? devices[i].id.c_str() : "";
	}
	void release() override { delete this; }

private:
	std::vector<RtcStandin::Device> devices;
};

bool Speaker(trtc::TXMediaDeviceType type)
{
	return type == trtc::TXMediaDeviceTypeSpeaker;
}

} // namespace

trtc::ITXDeviceCollection *TrtcDeviceManager::getDevicesList(trtc::TXMediaDeviceType type)
{
	// Logged ahead of the checks, here and in the setters, so refused calls are recorded too.
	TrtcControl().calls.Add("getDevicesList", {std::to_string(type)});
	std::lock_guard<std::mutex> lock(TrtcControl().mutex);
	if (!Speaker(type) || TrtcControl().playbackDevices.empty())
		return nullptr;
	// The caller owns the result and frees it through release().
	return new DeviceCollection(TrtcControl().playbackDevices);
}

int TrtcDeviceManager::setCurrentDevice(trtc::TXMediaDeviceType type, const char *deviceId)
{
	TrtcControl().calls.Add("setCurrentDevice",
				{std::to_string(type), deviceId ? deviceId : "(null)"});
	std::lock_guard<std::mutex> lock(TrtcControl().mutex);
	// A null id must be turned away before the loop, because comparing a std::string with a null
	// pointer is undefined.
	if (!Speaker(type) || !deviceId)
		return -1;
	for (const RtcStandin::Device &device : TrtcControl().playbackDevices)
		if (device.id == deviceId) {
			TrtcControl().currentPlayback = device.id;
			return 0;
		}
	return -1;
}

uint32_t TrtcDeviceManager::getCurrentDeviceVolume(trtc::TXMediaDeviceType type)
{
	std::lock_guard<std::mutex> lock(TrtcControl().mutex);
	return Speaker(type) ? uint32_t(TrtcControl().playbackVolume) : 0;
}

int TrtcDeviceManager::setCurrentDeviceVolume(trtc::TXMediaDeviceType type, uint32_t volume)
{
	TrtcControl().calls.Add("setCurrentDeviceVolume",
				{std::to_string(type), std::to_string(volume)});
	std::lock_guard<std::mutex> lock(TrtcControl().mutex);
	// 0 to 100 is accepted; 101 returns -1 and leaves the old volume in place.
	if (!Speaker(type) || volume > 100)
		return -1;
	TrtcControl().playbackVolume = int(volume);
	return 0;
}

bool TrtcDeviceManager::getCurrentDeviceMute(trtc::TXMediaDeviceType type)
{
	std::lock_guard<std::mutex> lock(TrtcControl().mutex);
	return Speaker(type) && TrtcControl().playbackMuted;
}

int TrtcDeviceManager::setCurrentDeviceMute(trtc::TXMediaDeviceType type, bool mute)
{
	TrtcControl().calls.Add("setCurrentDeviceMute", {std::to_string(type), std::to_string(mute)});
	std::lock_guard<std::mutex> lock(TrtcControl().mutex);
	if (!Speaker(type))
		return -1;
	TrtcControl().playbackMuted = mute;
	return 0;
}
