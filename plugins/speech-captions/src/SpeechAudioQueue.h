#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The sound of the filter's parent on its way from the audio thread to the recogniser, mixed
// to mono 16-bit samples at the parent's rate. One thread pushes (the audio thread), one
// thread pops (the recogniser). When the recogniser falls more than `capacity` samples
// behind, the oldest samples give way to the new ones, so what it hears is always the
// latest sound.
//
// The audio thread's part is kept as small as the block it hands on: no lock, no
// allocation, no system call, one pass over the block. It mixes into a ring of samples
// allocated and touched up front, then publishes how far it has written. It never waits
// for the recogniser; it writes over sound the recogniser left too long, and the
// recogniser finds out from the count what it lost.
class alignas(64) SpeechAudioQueue
{
public:
	// channels: the planes each push brings.
	SpeechAudioQueue(size_t capacity, size_t channels);

	// The audio thread: mixes the planes of float frames (a null plane is silence). It runs
	// once a block with little of it left in the caches since the block before, so the usual
	// block (two planes, a multiple of eight frames) takes a short path in line, over what
	// this object keeps in its first cache line and the samples it writes.
	[[gnu::always_inline]] void Push(const float *const *planes, size_t frames)
	{
		const uint64_t at = written.load(std::memory_order_relaxed);
		const size_t index = size_t(at) & mask;
#if defined(__SSE2__)
		if (channels == 2 && planes[0] && planes[1] && frames % 8 == 0 && frames <= kPiece &&
		    index + frames <= mask + 1) {
			MixStereo(planes[0], planes[1], frames, samples + index);
			written.store(at + frames, std::memory_order_release);
			return;
		}
#endif
		PushAny(planes, frames);
	}

	// The recogniser: moves the oldest samples it has not heard, at most maxSamples, into out
	// (resized to the count) and returns the count.
	size_t Pop(std::vector<int16_t> &out, size_t maxSamples);
	// The recogniser: what was pushed so far is let go unheard (and not counted as dropped).
	void Clear();
	// The recogniser: samples dropped for new ones since the last call.
	uint64_t TakeDropped();
	// Any thread: frames pushed since the queue was made.
	uint64_t Received() const { return written.load(std::memory_order_acquire); }

	// The planes' mean, as 16-bit samples: `count` frames from frame `at` into `out`.
	static void Mix(const float *const *planes, size_t channels, size_t at, size_t count, int16_t *out);

private:
	// The audio thread publishes its count after at most this many samples, so the recogniser
	// knows which samples it may be reading while they are written over.
	static const size_t kPiece = 4096;

	// Any block, in pieces.
	__attribute__((visibility("hidden"), noinline)) void PushAny(const float *const *planes, size_t frames);

#if defined(__SSE2__)
	// Two planes, eight frames at a time: summed, halved, scaled, kept in range, converted and
	// packed.
	[[gnu::always_inline]] static void MixStereo(const float *left, const float *right, size_t count,
						     int16_t *out)
	{
		const __m128 factor = _mm_set1_ps(0.5f * 32767.0f);
		const __m128 low = _mm_set1_ps(-32768.0f);
		const __m128 high = _mm_set1_ps(32767.0f);
		for (size_t i = 0; i < count; i += 8) {
			__m128 a = _mm_add_ps(_mm_loadu_ps(left + i), _mm_loadu_ps(right + i));
			__m128 b = _mm_add_ps(_mm_loadu_ps(left + i + 4), _mm_loadu_ps(right + i + 4));
			a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(a, factor), low), high);
			b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(b, factor), low), high);
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
					 _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
		}
	}
#endif

	// The ring: a power of two samples, so a position finds its place with a mask.
	std::vector<int16_t> ring;
	// What the audio thread reads, in the first cache line.
	int16_t *samples;
	size_t mask;
	size_t channels;
	std::atomic<uint64_t> written{0};

	// The recogniser's own.
	alignas(64) size_t keep;
	uint64_t heard = 0;
	uint64_t dropped = 0;
};
