#include "SpeechAudioQueue.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

int16_t ToSample(float value)
{
	return int16_t(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
}

#if defined(__SSE2__)
// Eight samples at a time: scaled, kept in range, converted and packed.
size_t MixVectors(const float *first, const float *second, float scale, size_t count, int16_t *out)
{
	const __m128 factor = _mm_set1_ps(scale);
	const __m128 low = _mm_set1_ps(-32768.0f);
	const __m128 high = _mm_set1_ps(32767.0f);
	size_t i = 0;
	for (; i + 8 <= count; i += 8) {
		__m128 a = _mm_loadu_ps(first + i);
		__m128 b = _mm_loadu_ps(first + i + 4);
		if (second) {
			a = _mm_add_ps(a, _mm_loadu_ps(second + i));
			b = _mm_add_ps(b, _mm_loadu_ps(second + i + 4));
		}
		a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(a, factor), low), high);
		b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(b, factor), low), high);
		const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), packed);
	}
	return i;
}
#else
size_t MixVectors(const float *, const float *, float, size_t, int16_t *)
{
	return 0;
}
#endif

// The planes' mean into `out`, as 16-bit samples.
void Mix(const float *const *planes, size_t channels, size_t at, size_t count, int16_t *out)
{
	const float *first = planes[0] ? planes[0] + at : nullptr;
	const float *second = channels > 1 && planes[1] ? planes[1] + at : nullptr;
	if (first && (channels == 1 || (channels == 2 && second))) {
		const float share = channels == 1 ? 1.0f : 0.5f;
		const size_t done = MixVectors(first, second, share * 32767.0f, count, out);
		for (size_t i = done; i < count; ++i)
			out[i] = ToSample((first[i] + (second ? second[i] : 0.0f)) * share);
		return;
	}
	const float share = 1.0f / float(channels);
	for (size_t i = 0; i < count; ++i) {
		float sum = 0.0f;
		for (size_t c = 0; c < channels; ++c)
			sum += planes[c] ? planes[c][at + i] : 0.0f;
		out[i] = ToSample(sum * share);
	}
}

} // namespace

SpeechAudioQueue::SpeechAudioQueue(size_t capacity)
{
	const size_t count = std::max<size_t>(capacity / kBlockSamples, 2) + 1;
	blocks.resize(count);
	freeBlocks.reserve(count);
	for (size_t i = count; i-- > 0;)
		freeBlocks.push_back(i);
	filled.assign(count, 0);
	taken.reserve(count);
}

size_t SpeechAudioQueue::TakeOldest()
{
	const size_t index = filled[filledHead];
	filledHead = (filledHead + 1) % filled.size();
	if (--filledCount == 0)
		tailOpen = false;
	return index;
}

void SpeechAudioQueue::Push(const float *const *planes, size_t channels, size_t frames)
{
	if (channels == 0)
		return;
	std::lock_guard<std::mutex> lock(mutex);
	received += frames;
	for (size_t at = 0; at < frames;) {
		size_t index;
		if (tailOpen) {
			index = filled[(filledHead + filledCount - 1) % filled.size()];
		} else {
			if (!freeBlocks.empty()) {
				index = freeBlocks.back();
				freeBlocks.pop_back();
			} else if (filledCount > 0) {
				index = TakeOldest();
				dropped += blocks[index].count;
			} else {
				// Every block is with the recogniser.
				dropped += frames - at;
				return;
			}
			blocks[index].count = 0;
			filled[(filledHead + filledCount) % filled.size()] = index;
			++filledCount;
			tailOpen = true;
		}
		Block &block = blocks[index];
		const size_t count = std::min(frames - at, kBlockSamples - block.count);
		Mix(planes, channels, at, count, block.samples + block.count);
		block.count += count;
		at += count;
		if (block.count == kBlockSamples)
			tailOpen = false;
	}
}

size_t SpeechAudioQueue::Pop(std::vector<int16_t> &out, size_t maxSamples)
{
	size_t count = 0;
	{
		std::lock_guard<std::mutex> lock(mutex);
		taken.clear();
		while (filledCount > 0 && count < maxSamples) {
			const size_t index = TakeOldest();
			taken.push_back(index);
			count += blocks[index].count;
		}
	}
	// The blocks taken out are the recogniser's alone until given back.
	out.resize(count);
	int16_t *to = out.data();
	for (size_t index : taken) {
		memcpy(to, blocks[index].samples, blocks[index].count * sizeof(int16_t));
		to += blocks[index].count;
	}
	std::lock_guard<std::mutex> lock(mutex);
	for (size_t index : taken)
		freeBlocks.push_back(index);
	return count;
}

void SpeechAudioQueue::Clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	while (filledCount > 0)
		freeBlocks.push_back(TakeOldest());
}

uint64_t SpeechAudioQueue::TakeDropped()
{
	std::lock_guard<std::mutex> lock(mutex);
	const uint64_t count = dropped;
	dropped = 0;
	return count;
}

uint64_t SpeechAudioQueue::Received() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return received;
}
