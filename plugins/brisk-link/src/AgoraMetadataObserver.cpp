/*
 * Decides, each time the SDK asks, whether a video metadata message is due, and writes the push's
 * age in milliseconds into the SDK's buffer. The push start has to come from the same steady clock
 * as NowMs, or the age is meaningless.
 */
#include "AgoraMetadataObserver.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// The message is formatted here before it is copied into the SDK's buffer.
char messageText[AgoraMetadataObserver::maxMetadataSize];
} // namespace

int64_t AgoraMetadataObserver::NowMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
		   std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

bool AgoraMetadataObserver::onReadyToSendMetadata(agora::rtc::Metadata &metadata)
{
	return ReadyAt(metadata, NowMs());
}

bool AgoraMetadataObserver::ReadyAt(agora::rtc::Metadata &metadata, int64_t nowMs)
{
	const int64_t start = pushStartMs.load();
	// After a message at 10000 a call at 11999 is refused and one at 12000 passes. With a push
	// start of 4000 it then sends 8000. A refused call leaves lastMs alone.
	if (start == 0 || nowMs - lastMs <= 1999 || !metadata.buffer)
		return false;
	int length = snprintf(messageText, sizeof(messageText), "{\"app_data\":\"%lld\"}",
			      (long long)(nowMs - start));
	metadata.uid = ownUid;
	// The size leaves out the terminating null, which is not copied either.
	metadata.size = unsigned(length);
	memcpy(metadata.buffer, messageText, size_t(length));
	lastMs = nowMs;
	return true;
}
