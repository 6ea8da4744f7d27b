#include "VolumeMeter.h"
#include "ThreadCalls.h"
#include "VolumeMeterTimer.h"

#include <QMetaObject>

#include <obs.h>

#include <cmath>
#include <cstring>
#include <ctime>

namespace
{

// The one repaint timer of the process, while any meter lives.
std::weak_ptr<VolumeMeterTimer> sharedTimer;

std::shared_ptr<VolumeMeterTimer> JoinSharedTimer()
{
	std::shared_ptr<VolumeMeterTimer> current = sharedTimer.lock();
	if (!current) {
		current = std::make_shared<VolumeMeterTimer>();
		current->start(VolumeMeterTimer::kIntervalMs);
		sharedTimer = current;
	}
	return current;
}

// The meters' clock: monotonic nanoseconds in steps of a few milliseconds, far finer than
// anything a meter shows, at a fraction of the cost of the fine clock on the audio thread.
uint64_t CoarseNowNs()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
	return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

int OutputChannelCount()
{
	audio_t *audio = obs_initialized() ? obs_get_audio() : nullptr;
	return audio ? int(audio_output_get_channels(audio)) : 0;
}

// A libobs thread: hands the new state to the widget's slot on the GUI thread.
void OnSourceMute(void *data, calldata_t *call)
{
	const bool muted = calldata_bool(call, "muted");
	auto *meter = static_cast<VolumeMeter *>(data);
	CallOnThreadOf(meter, [meter, muted] { meter->OnVolumeMuted(muted); });
}

} // namespace

VolumeMeter::VolumeMeter(obs_source_t *source_, QWidget *parent)
    : QWidget(parent), source(source_), clock(CoarseNowNs)
{
	meter = obs_volmeter_create(OBS_FADER_LOG);
	obs_volmeter_add_callback(meter, &VolumeMeter::OnLevelsUpdated, this);
	obs_volmeter_attach_source(meter, source);
	outputChannels = OutputChannelCount();
	{
		QMutexLocker locker(&levelLock);
		SyncChannelCount();
	}
	timer = JoinSharedTimer();
	timer->AddMeter(this);
}

VolumeMeter::~VolumeMeter()
{
	timer->RemoveMeter(this);
	muteSignal.Disconnect();
	// Once the callback is removed no delivery runs or will run.
	obs_volmeter_remove_callback(meter, &VolumeMeter::OnLevelsUpdated, this);
	obs_volmeter_destroy(meter);
	timer.reset();
}

void VolumeMeter::OnLevelsUpdated(void *data, const float magnitude[kChannels],
				  const float peak[kChannels], const float inputPeak[kChannels])
{
	static_cast<VolumeMeter *>(data)->StoreLevels(magnitude, peak, inputPeak);
}

// The audio thread stores the peaks and lets them rise at once: the ballistics at no
// elapsed time, in a form the compiler turns into a few vector instructions. A change of
// the channel count clears the levels at the delivery that brings it.
void VolumeMeter::StoreLevels(const float *, const float *peak, const float *)
{
	float incoming[kChannels];
	std::memcpy(incoming, peak, sizeof(incoming));
	const uint64_t now = Now();
	QMutexLocker locker(&levelLock);
	lastUpdateTime = now;
	for (int channel = 0; channel < kChannels; ++channel) {
		const float current = incoming[channel];
		const float shown = displayPeak[channel];
		currentPeak[channel] = current;
		// Nothing above 0 dB stays standing; a shown value that is not a number takes
		// the peak.
		const float held = shown > 0.0f ? 0.0f : shown;
		const bool rise = current >= shown || shown != shown;
		displayPeak[channel] = rise ? current : held;
	}
	SyncChannelCount();
}

float VolumeMeter::RefreshDisplayLevel(uint64_t now)
{
	// At the first paint this is the clock's whole value: the level drops to the peak.
	const double elapsed = double(now - lastPaintTime) * 1e-9;
	lastPaintTime = now;

	QMutexLocker locker(&levelLock);
	SyncChannelCount();
	ApplyBallistics(elapsed);
	// A delivery stamped after `now` (it raced this paint) is fresh, not idle.
	if (int64_t(now - lastUpdateTime) > int64_t(kIdleNs))
		ClearLevels();

	float level = 0.0f;
	const int count = displayedChannels;
	for (int i = 0; i < count; ++i) {
		// A mono source on an output of more than two channels shows the centre channel.
		const int index = (count == 1 && outputChannels > 2) ? 2 : i;
		level = displayPeak[index];
	}
	return level;
}

void VolumeMeter::SyncChannelCount()
{
	const int count = obs_initialized() ? obs_volmeter_get_nr_channels(meter) : 1;
	if (count != displayedChannels) {
		displayedChannels = count;
		ClearLevels();
	}
}

void VolumeMeter::ApplyBallistics(double elapsedSeconds)
{
	// Written as selects, without branches: the audio thread runs this on every delivery.
	const float fall = float(kPeakFallRate * elapsedSeconds);
	for (int channel = 0; channel < kChannels; ++channel) {
		const float current = currentPeak[channel];
		const float shown = displayPeak[channel];
		// Falls no lower than the peak, and leaves nothing above 0 dB standing.
		const float x = shown - fall;
		const float fallen = x < current ? current : (x > 0.0f ? 0.0f : x);
		// Rises at once; a shown value that is not a number takes the peak.
		const bool rise = current >= shown || shown != shown;
		displayPeak[channel] = rise ? current : fallen;
	}
}

void VolumeMeter::ClearLevels()
{
	for (int channel = 0; channel < kChannels; ++channel) {
		currentPeak[channel] = kClearedLevel;
		displayPeak[channel] = kClearedLevel;
	}
	lastUpdateTime = 0;
}

int VolumeMeter::LitLength(float level, int width)
{
	if (width <= 0)
		return 0;
	// In double, so no level can overflow the integer conversion below.
	const double length = width - double(level) * (width / kMinimumLevel);
	if (!(length > 0.0))
		return 0;
	if (length >= width)
		return width;
	return int(length);
}

void VolumeMeter::FollowSourceMute()
{
	if (source)
		muteSignal.Connect(obs_source_get_signal_handler(source), "mute", OnSourceMute,
				   this);
}

void VolumeMeter::StopFollowingMute()
{
	muteSignal.Disconnect();
}
