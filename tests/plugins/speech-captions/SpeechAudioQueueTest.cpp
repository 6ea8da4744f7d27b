// The queue between the audio thread and the recogniser: what it mixes, and that a
// recogniser falling behind loses the oldest sound, never the newest.
#include "SpeechAudioQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// Frame i of a plane carries the mark (i % 1000) * 16, as a float sample.
float Marked(size_t frame)
{
	return float(frame % 1000) * 16.0f / 32767.0f;
}

// The frame number modulo 1000 a mixed sample carries.
int Mark(int16_t sample)
{
	return int(std::lround(sample / 16.0));
}

struct Planes {
	Planes(size_t channels, size_t frames) : data(channels, std::vector<float>(frames)) {}
	const float *const *Pointers()
	{
		pointers.clear();
		for (auto &plane : data)
			pointers.push_back(plane.data());
		return pointers.data();
	}
	std::vector<std::vector<float>> data;
	std::vector<const float *> pointers;
};

} // namespace

TEST(SpeechAudioQueue, MixesEachLayoutToMono)
{
	struct Case {
		const char *what;
		size_t channels;
		size_t frames;
		std::vector<float> values; // one per channel, the same in every frame
		bool nullSecond;
		int16_t expected;
	};
	const Case cases[] = {
		{"stereo, whole vectors", 2, 480, {0.5f, -0.25f}, false, 4095},
		{"stereo, a ragged block", 2, 441, {0.5f, -0.25f}, false, 4095},
		{"stereo, a silent second plane", 2, 480, {0.5f, 0.9f}, true, 8191},
		{"stereo, beyond full scale", 2, 16, {1.5f, 1.5f}, false, 32767},
		{"stereo, below full scale", 2, 16, {-1.5f, -1.5f}, false, -32768},
		{"mono", 1, 100, {0.25f}, false, 8191},
		{"5.1", 6, 64, {0.6f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f}, false, 9830},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		SpeechAudioQueue queue(48000, c.channels);
		Planes planes(c.channels, c.frames);
		for (size_t ch = 0; ch < c.channels; ++ch)
			std::fill(planes.data[ch].begin(), planes.data[ch].end(), c.values[ch]);
		std::vector<const float *> pointers(planes.Pointers(), planes.Pointers() + c.channels);
		if (c.nullSecond)
			pointers[1] = nullptr;
		queue.Push(pointers.data(), c.frames);
		EXPECT_EQ(queue.Received(), c.frames);

		std::vector<int16_t> out;
		ASSERT_EQ(queue.Pop(out, 100000), c.frames);
		for (size_t i = 0; i < c.frames; ++i)
			ASSERT_NEAR(out[i], c.expected, 1) << "sample " << i;
		EXPECT_EQ(queue.Pop(out, 100000), 0u);
		EXPECT_EQ(queue.TakeDropped(), 0u);
	}
}

// A recogniser that keeps up hears every sample in order, across the ring's end, whatever
// the blocks' sizes.
TEST(SpeechAudioQueue, KeepsOrderAcrossTheRing)
{
	SpeechAudioQueue queue(5000, 2);
	const size_t sizes[] = {480, 441, 1024, 8, 4096, 960, 333};
	size_t frame = 0;
	size_t heard = 0;
	std::vector<int16_t> out;
	for (int round = 0; round < 40; ++round) {
		for (size_t frames : sizes) {
			Planes planes(2, frames);
			for (size_t i = 0; i < frames; ++i)
				planes.data[0][i] = planes.data[1][i] = Marked(frame + i);
			queue.Push(planes.Pointers(), frames);
			frame += frames;
			while (const size_t count = queue.Pop(out, 700)) {
				for (size_t i = 0; i < count; ++i)
					ASSERT_EQ(Mark(out[i]), int((heard + i) % 1000)) << "frame " << heard + i;
				heard += count;
			}
		}
	}
	EXPECT_EQ(heard, frame);
	EXPECT_EQ(queue.TakeDropped(), 0u);
}

// Behind by more than the capacity, the recogniser gets the newest samples and the count of
// those it lost; then it goes on in order.
TEST(SpeechAudioQueue, DropsTheOldestWhenTheRecogniserFallsBehind)
{
	const size_t capacity = 10000;
	SpeechAudioQueue queue(capacity, 2);
	size_t frame = 0;
	auto push = [&](size_t blocks) {
		for (size_t b = 0; b < blocks; ++b) {
			Planes planes(2, 480);
			for (size_t i = 0; i < 480; ++i)
				planes.data[0][i] = planes.data[1][i] = Marked(frame + i);
			queue.Push(planes.Pointers(), 480);
			frame += 480;
		}
	};
	// About five times the capacity, several times round the ring.
	push(100);
	std::vector<int16_t> out;
	ASSERT_EQ(queue.Pop(out, 1000000), capacity);
	EXPECT_EQ(queue.TakeDropped(), frame - capacity);
	EXPECT_EQ(queue.TakeDropped(), 0u);
	for (size_t i = 0; i < capacity; ++i)
		ASSERT_EQ(Mark(out[i]), int((frame - capacity + i) % 1000)) << "sample " << i;

	push(3);
	ASSERT_EQ(queue.Pop(out, 1000000), 3 * 480u);
	EXPECT_EQ(Mark(out.front()), int((frame - 3 * 480) % 1000));
	EXPECT_EQ(queue.TakeDropped(), 0u);
}

TEST(SpeechAudioQueue, ClearLetsThePastGoUncounted)
{
	SpeechAudioQueue queue(10000, 2);
	Planes planes(2, 480);
	for (int b = 0; b < 50; ++b)
		queue.Push(planes.Pointers(), 480);
	queue.Clear();
	std::vector<int16_t> out;
	EXPECT_EQ(queue.Pop(out, 100000), 0u);
	EXPECT_EQ(queue.TakeDropped(), 0u);
	queue.Push(planes.Pointers(), 480);
	EXPECT_EQ(queue.Pop(out, 100000), 480u);
	EXPECT_EQ(queue.Received(), 51u * 480);
}
