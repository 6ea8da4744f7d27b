/*
 * Gives meter tests a hand-set clock and peaks delivered without real audio.
 */
#include "MeterTestSupport.h"

#include <cmath>

std::atomic<uint64_t> fakeNow{0};

uint64_t FakeClock()
{
	return fakeNow.load();
}

void Deliver(VolumeMeter &meter, std::initializer_list<float> peaks)
{
	float magnitude[VolumeMeter::kChannels] = {};
	float inputPeak[VolumeMeter::kChannels] = {};
	float peak[VolumeMeter::kChannels];
	// Zero would mean full level, so channels start at minus infinity.
	for (float &value : peak)
		value = -INFINITY;
	int channel = 0;
	for (float value : peaks)
		peak[channel++] = value;
	meter.StoreLevels(magnitude, peak, inputPeak);
}
