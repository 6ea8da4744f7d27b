#pragma once

#include <IAgoraRtcEngine.h>

#include <atomic>
#include <cstdint>

// The host's app data for the CDN: the push's age in the video's metadata, about every two
// seconds while the push runs. Asked on the SDK's video thread; the push start is set from
// the SDK's callback thread.
class AgoraMetadataObserver : public agora::rtc::IMetadataObserver
{
public:
	static constexpr int maxMetadataSize = 536;

	explicit AgoraMetadataObserver(uint32_t ownUid) : ownUid(ownUid) {}

	int getMaxMetadataSize() override { return maxMetadataSize; }
	bool onReadyToSendMetadata(agora::rtc::Metadata &metadata) override;
	void onMetadataReceived(const agora::rtc::Metadata &) override {}

	// 0 stops the messages.
	void SetPushStart(int64_t ms) { pushStartMs = ms; }
	// onReadyToSendMetadata at a given time (ms of the steady clock).
	bool ReadyAt(agora::rtc::Metadata &metadata, int64_t nowMs);
	static int64_t NowMs();

private:
	uint32_t ownUid;
	std::atomic<int64_t> pushStartMs{0};
	int64_t lastMs = 0;
};
