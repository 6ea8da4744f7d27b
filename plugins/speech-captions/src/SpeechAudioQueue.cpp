#include "SpeechAudioQueue.h"

#include <cstring>

namespace
{

// The ring's size: room past `capacity` for what the audio thread may be writing while the
// recogniser reads (it publishes after each piece, and a piece may be under way on top of
// one published), rounded up to a power of two.
size_t RingSize(size_t samples)
{
	size_t size = 1;
	while (size < samples)
		size *= 2;
	return size;
}

} // namespace

SpeechAudioQueue::SpeechAudioQueue(size_t capacity, size_t channels)
	: ring(RingSize(std::max<size_t>(capacity, 1) + 2 * kPiece)), channels(channels),
	  keep(std::max<size_t>(capacity, 1))
{
	// The vector's samples are written once here, so the audio thread never meets a page
	// the system has not given yet.
	samples = ring.data();
	mask = ring.size() - 1;
}

void SpeechAudioQueue::PushAny(const float *const *planes, size_t frames)
{
	uint64_t at = written.load(std::memory_order_relaxed);
	for (size_t done = 0; done < frames;) {
		const size_t index = size_t(at) & mask;
		const size_t count = std::min({frames - done, mask + 1 - index, kPiece});
		size_t mixed = 0;
#if defined(__SSE2__)
		if (channels == 2 && planes[0] && planes[1]) {
			mixed = count / 8 * 8;
			MixStereo(planes[0] + done, planes[1] + done, mixed, samples + index);
		}
#endif
		Mix(planes, channels, done + mixed, count - mixed, samples + index + mixed);
		done += count;
		at += count;
		written.store(at, std::memory_order_release);
	}
}

size_t SpeechAudioQueue::Pop(std::vector<int16_t> &out, size_t maxSamples)
{
	const uint64_t end = written.load(std::memory_order_acquire);
	uint64_t from = heard;
	if (end - from > keep) {
		dropped += end - keep - from;
		from = end - keep;
	}
	size_t count = size_t(std::min<uint64_t>(end - from, maxSamples));
	out.resize(count);
	const size_t index = size_t(from & mask);
	const size_t head = std::min(count, mask + 1 - index);
	memcpy(out.data(), ring.data() + index, head * sizeof(int16_t));
	memcpy(out.data() + head, ring.data(), (count - head) * sizeof(int16_t));

	// Samples the audio thread may have written over while they were copied are dropped too:
	// it writes at most two pieces past what it has published.
	std::atomic_thread_fence(std::memory_order_acquire);
	const uint64_t now = written.load(std::memory_order_relaxed);
	const uint64_t intact = now + 2 * kPiece > mask + 1 ? now + 2 * kPiece - (mask + 1) : 0;
	if (from < intact) {
		const size_t lost = size_t(std::min<uint64_t>(intact - from, count));
		out.erase(out.begin(), out.begin() + std::ptrdiff_t(lost));
		dropped += lost;
		from += lost;
		count -= lost;
	}
	heard = from + count;
	return count;
}

void SpeechAudioQueue::Clear()
{
	heard = written.load(std::memory_order_acquire);
}

uint64_t SpeechAudioQueue::TakeDropped()
{
	const uint64_t count = dropped;
	dropped = 0;
	return count;
}

void SpeechAudioQueue::Mix(const float *const *planes, size_t channels, size_t at, size_t count, int16_t *out)
{
	if (channels == 0) {
		std::fill(out, out + count, int16_t(0));
		return;
	}
	const float share = 1.0f / float(channels);
	for (size_t i = 0; i < count; ++i) {
		float sum = 0.0f;
		for (size_t c = 0; c < channels; ++c)
			sum += planes[c] ? planes[c][at + i] : 0.0f;
		out[i] = int16_t(std::clamp(sum * share * 32767.0f, -32768.0f, 32767.0f));
	}
}
